#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XcbAtom.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/XRoundTrip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
const QString ownIdentifier = QStringLiteral("com.example.tavtest");

} // namespace

class TestX11Workspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void frontmostFromTheDesktopEntry();
    void frontmostFallsBackToTheWindowClass();
    void iconFromTheWindowWithoutAnEntry();
    void entryMatchedByStartupWMClass_data();
    void entryMatchedByStartupWMClass();
    void activationIsAnnouncedOnSwitch();
    void ownWindowIsThisApplication();
    void ourPanelDoesNotActivateUs();
    void noActiveWindowKeepsTheFrontmost();
    void accessibilityAddressSwitchesTheBusOn();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();

private:
    QProcess* launch(const QString& program, const QStringList& arguments);
    bool waitForFrontmost(qint64 pid);
    // Writes the root's _NET_ACTIVE_WINDOW as the window manager does, and waits for its notification.
    bool setActiveWindow(quint32 window);
    // The root's _NET_ACTIVE_WINDOW as it stands.
    static quint32 activeWindow();

    std::unique_ptr<X11Workspace> m_workspace;
    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestX11Workspace::initTestCase()
{
    // Names are compared in English whatever the machine's language.
    QLocale::setDefault(QLocale::c());
    m_workspace = std::make_unique<X11Workspace>(ownIdentifier);
}

void TestX11Workspace::cleanup()
{
    for (auto& app : m_apps) {
        app->kill();
        app->waitForFinished(5000);
    }
    m_apps.clear();
    QFile::remove(QDir::homePath() + QStringLiteral("/.local/share/applications/tav-zenity.desktop"));
}

QProcess* TestX11Workspace::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->start(program, arguments);
    if (!process->waitForStarted(timeout))
        return nullptr;
    m_apps.push_back(std::move(process));
    return m_apps.back().get();
}

bool TestX11Workspace::waitForFrontmost(qint64 pid)
{
    return QTest::qWaitFor(
        [&] {
            const auto front = m_workspace->frontmostApplication();
            return front && front->processIdentifier == pid;
        },
        timeout);
}

bool TestX11Workspace::setActiveWindow(quint32 window)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t atom = Xcb::atom(connection, "_NET_ACTIVE_WINDOW");
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_WINDOW, 32, 1, &window);
    return Barrier::xRoundTrip();
}

quint32 TestX11Workspace::activeWindow()
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t atom = Xcb::atom(connection, "_NET_ACTIVE_WINDOW");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    quint32 window = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        window = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

void TestX11Workspace::frontmostFromTheDesktopEntry()
{
    QProcess* mousepad = launch(QStringLiteral("mousepad"), {QStringLiteral("--disable-server")});
    QVERIFY(mousepad);
    QVERIFY(waitForFrontmost(mousepad->processId()));
    const auto front = m_workspace->frontmostApplication();
    QCOMPARE(front->localizedName, std::optional<QString>(QStringLiteral("Mousepad")));
    QCOMPARE(front->bundleIdentifier, std::optional<QString>(QStringLiteral("org.xfce.mousepad")));

    const auto path = m_workspace->urlForApplicationWithBundleIdentifier(QStringLiteral("org.xfce.mousepad"));
    QVERIFY(path);
    QVERIFY(m_workspace->fileExistsAtPath(*path));
    QVERIFY(!m_workspace->pathForImageResource(*path, QStringLiteral("AppIcon")));
    QVERIFY(!m_workspace->iconForFile(*path).isNull());
    QVERIFY(!m_workspace->urlForApplicationWithBundleIdentifier(QStringLiteral("no.such.application")));
}

void TestX11Workspace::frontmostFallsBackToTheWindowClass()
{
    QProcess* zenity = launch(QStringLiteral("zenity"), {QStringLiteral("--entry")});
    QVERIFY(zenity);
    QVERIFY(waitForFrontmost(zenity->processId()));
    const auto front = m_workspace->frontmostApplication();
    QCOMPARE(front->localizedName, std::optional<QString>(QStringLiteral("Zenity")));
    QCOMPARE(front->bundleIdentifier, std::optional<QString>(QStringLiteral("Zenity")));
    // Its file is its program while a window of it is open.
    std::optional<QString> path;
    QTRY_VERIFY_WITH_TIMEOUT((path = m_workspace->urlForApplicationWithBundleIdentifier(QStringLiteral("Zenity"))),
                             timeout);
    QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("zenity"));
    QVERIFY(m_workspace->fileExistsAtPath(*path));
}

void TestX11Workspace::iconFromTheWindowWithoutAnEntry()
{
    // This test program has no desktop entry: its window's icon stands for it.
    QWidget window;
    QPixmap red(32, 32);
    red.fill(Qt::red);
    window.setWindowIcon(QIcon(red));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, timeout));
    const QString wmClass = QCoreApplication::applicationName();
    std::optional<QString> path;
    QTRY_VERIFY_WITH_TIMEOUT((path = m_workspace->urlForApplicationWithBundleIdentifier(wmClass)).has_value(), timeout);
    QCOMPARE(*path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QImage icon;
    QTRY_VERIFY_WITH_TIMEOUT((icon = m_workspace->iconForFile(*path)).width() == 32, timeout);
    QCOMPARE(icon.pixelColor(16, 16), QColor(Qt::red));
}

void TestX11Workspace::entryMatchedByStartupWMClass_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("Form Filler");
    QTest::newRow("German: the translated name")
        << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("Formular");
    QTest::newRow("Austrian German: the language's name")
        << QLocale(QLocale::German, QLocale::Austria) << QStringLiteral("Formular");
}

void TestX11Workspace::entryMatchedByStartupWMClass()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    X11Workspace workspace(ownIdentifier);

    const QString dir = QDir::homePath() + QStringLiteral("/.local/share/applications");
    QVERIFY(QDir().mkpath(dir));
    QFile entry(dir + QStringLiteral("/tav-zenity.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Form Filler\nName[de]=Formular\nExec=/opt/elsewhere/form %U\n"
                "StartupWMClass=Zenity\nIcon=/nonexistent.png\n");
    entry.close();

    QProcess* zenity = launch(QStringLiteral("zenity"), {QStringLiteral("--entry")});
    QVERIFY(zenity);
    QVERIFY(waitForFrontmost(zenity->processId()));
    QCOMPARE(workspace.frontmostApplication()->localizedName, std::optional<QString>(name));
    QCOMPARE(workspace.frontmostApplication()->bundleIdentifier, std::optional<QString>(QStringLiteral("tav-zenity")));
    // An icon that cannot be found still gives an image: the generic one.
    QVERIFY(!workspace.iconForFile(entry.fileName()).isNull());
}

void TestX11Workspace::activationIsAnnouncedOnSwitch()
{
    QSignalSpy activated(m_workspace.get(), &Workspace::didActivateApplication);
    QProcess* first = launch(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--title=First")});
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(!activated.isEmpty()
                                 && activated.last().first().value<RunningApplication>().processIdentifier
                                     == first->processId(),
                             timeout);
    QProcess* second = launch(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--title=Second")});
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(
        activated.last().first().value<RunningApplication>().processIdentifier == second->processId(), timeout);

    // Back to the first through the window manager.
    activated.clear();
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("search"),
                                    QStringLiteral("--name"),
                                    QStringLiteral("^First$"),
                                    QStringLiteral("windowactivate"),
                                    QStringLiteral("--sync")}));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, timeout);
    const auto application = activated.first().first().value<RunningApplication>();
    QCOMPARE(application.processIdentifier, first->processId());
    QCOMPARE(application.localizedName, std::optional<QString>(QStringLiteral("Zenity")));
    // The window manager's interim "no window" between the two was not announced.
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(activated.size(), 1);
}

void TestX11Workspace::ownWindowIsThisApplication()
{
    QSignalSpy activated(m_workspace.get(), &Workspace::didActivateApplication);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ours"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, timeout));
    QVERIFY(waitForFrontmost(QCoreApplication::applicationPid()));
    QCOMPARE(m_workspace->frontmostApplication()->bundleIdentifier, std::optional<QString>(ownIdentifier));
    QTRY_VERIFY_WITH_TIMEOUT(!activated.isEmpty()
                                 && activated.last().first().value<RunningApplication>().bundleIdentifier
                                     == std::optional<QString>(ownIdentifier),
                             timeout);
}

void TestX11Workspace::ourPanelDoesNotActivateUs()
{
    QSignalSpy activated(m_workspace.get(), &Workspace::didActivateApplication);
    QProcess* zenity = launch(QStringLiteral("zenity"), {QStringLiteral("--entry")});
    QVERIFY(zenity);
    QTRY_VERIFY_WITH_TIMEOUT(!activated.isEmpty()
                                 && activated.last().first().value<RunningApplication>().processIdentifier
                                     == zenity->processId(),
                             timeout);
    activated.clear();

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setGeometry(500, 300, 400, 120);
    panel.show();
    panel.raise();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel, timeout));
    auto front = m_workspace->frontmostApplication();
    QVERIFY(front);
    QCOMPARE(front->processIdentifier, zenity->processId());
    // The window manager passes through "no window" on its way to the panel: the user's application
    // stays frontmost then, and afterwards.
    QVERIFY(setActiveWindow(0));
    front = m_workspace->frontmostApplication();
    QVERIFY(front);
    QCOMPARE(front->processIdentifier, zenity->processId());
    QVERIFY(setActiveWindow(static_cast<quint32>(panel.winId())));
    front = m_workspace->frontmostApplication();
    QVERIFY(front);
    QCOMPARE(front->processIdentifier, zenity->processId());

    // Closing the panel hands the keyboard back: still no activation of anything.
    const quint32 panelWindow = static_cast<quint32>(panel.winId());
    panel.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isActiveWindow(), timeout);
    // The window manager has activated the application's window again (the workspace kept it frontmost
    // all along, so asking it tells nothing here).
    QTRY_VERIFY_WITH_TIMEOUT(activeWindow() != 0 && activeWindow() != panelWindow, timeout);
    QVERIFY(waitForFrontmost(zenity->processId()));
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(activated.size(), 0);
}

void TestX11Workspace::noActiveWindowKeepsTheFrontmost()
{
    QProcess* zenity = launch(QStringLiteral("zenity"), {QStringLiteral("--entry")});
    QVERIFY(zenity);
    QVERIFY(waitForFrontmost(zenity->processId()));
    // As the window manager leaves it between two windows.
    QCOMPARE(QProcess::execute(QStringLiteral("xprop"),
                               {QStringLiteral("-root"),
                                QStringLiteral("-f"),
                                QStringLiteral("_NET_ACTIVE_WINDOW"),
                                QStringLiteral("32x"),
                                QStringLiteral("-set"),
                                QStringLiteral("_NET_ACTIVE_WINDOW"),
                                QStringLiteral("0")}),
             0);
    const auto front = m_workspace->frontmostApplication();
    QVERIFY(front);
    QCOMPARE(front->processIdentifier, zenity->processId());
}

void TestX11Workspace::accessibilityAddressSwitchesTheBusOn()
{
    const auto restore = qScopeGuard([] { AccessibilityBus::setEnabled(true); });
    QVERIFY(AccessibilityBus::setEnabled(false));
    QCOMPARE(AccessibilityBus::isEnabled(), std::optional<bool>(false));
    QVERIFY(m_workspace->openURL(QUrl(X11Workspace::accessibilitySettingsUrl())));
    QTRY_COMPARE_WITH_TIMEOUT(AccessibilityBus::isEnabled(), std::optional<bool>(true), timeout);
}

void TestX11Workspace::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("local file") << QUrl(QStringLiteral("file:///usr/bin/xterm"));
    QTest::newRow("desktop entry") << QUrl(QStringLiteral("file:///usr/share/applications/org.xfce.mousepad.desktop"));
    QTest::newRow("other scheme") << QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.general"));
}

void TestX11Workspace::onlyWebAddressesOpen()
{
    QFETCH(QUrl, url);
    QVERIFY(!m_workspace->openURL(url));
}

QTEST_MAIN(TestX11Workspace)
#include "tst_X11Workspace.moc"
