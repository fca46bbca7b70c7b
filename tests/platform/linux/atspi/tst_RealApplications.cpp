// The desktop backends against real applications of other toolkits: GTK 4, Qt 5 (KDE), LibreOffice and
// a terminal without accessibility. Each application is in front before the backends are made, so no
// focus event has been seen and the focused element is found by searching.
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11Workspace.h"
#include "support/DesktopApplications.h"
#include "support/DesktopDriver.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int timeout = 60000;

} // namespace

class TestRealApplications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void editor_data();
    void editor();
    void terminalWithoutAccessibility();
    void renamedWindowClassIsFollowed();

private:
    bool waitForFrontmostName(X11Workspace& workspace, const QString& name);
    std::optional<AXAttributeValue> read(const AXUIElement& element, const QString& attribute);
    QString string(const AXUIElement& element, const QString& attribute);
    AXUIElement focused();
    AXUIElement focusedWindow(qint32 pid);

    std::unique_ptr<AtspiAccessibility> m_ax;
    DesktopApplications m_apps;
    QTemporaryDir m_files;
};

void TestRealApplications::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_files.isValid());
}

void TestRealApplications::cleanup()
{
    m_ax.reset();
    m_apps.stopAll();
}

bool TestRealApplications::waitForFrontmostName(X11Workspace& workspace, const QString& name)
{
    const bool arrived = QTest::qWaitFor(
        [&] {
            const auto front = workspace.frontmostApplication();
            return front && front->localizedName == name;
        },
        timeout);
    if (arrived)
        return true;
    const auto front = workspace.frontmostApplication();
    qWarning() << "frontmost:" << (front ? front->localizedName.value_or(QString()) : QString());
    return false;
}

std::optional<AXAttributeValue> TestRealApplications::read(const AXUIElement& element, const QString& attribute)
{
    const AXAttributeResult result = m_ax->copyAttributeValue(element, attribute);
    if (result.error != AXError::success)
        return std::nullopt;
    return result.value;
}

QString TestRealApplications::string(const AXUIElement& element, const QString& attribute)
{
    const auto value = read(element, attribute);
    return value && value->asString() ? *value->asString() : QStringLiteral("<none>");
}

AXUIElement TestRealApplications::focused()
{
    const auto value = read(m_ax->createSystemWide(), QStringLiteral("AXFocusedUIElement"));
    return value && value->asElement() ? *value->asElement() : AXUIElement();
}

AXUIElement TestRealApplications::focusedWindow(qint32 pid)
{
    const auto value = read(m_ax->createApplication(pid), QStringLiteral("AXFocusedWindow"));
    return value && value->asElement() ? *value->asElement() : AXUIElement();
}

void TestRealApplications::editor_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");

    QTest::newRow("GTK 4: gnome-text-editor")
        << "gnome-text-editor" << QStringList{QStringLiteral("--standalone")} << "Text Editor"
        << "AXTextArea";
    QTest::newRow("Qt 5: kwrite") << "kwrite" << QStringList{} << "KWrite"
                                  << "AXTextArea";
    // Its window first shows the class "soffice", then "libreoffice-writer".
    QTest::newRow("LibreOffice Writer") << "libreoffice"
                                        << QStringList{QStringLiteral("--writer"),
                                                       QStringLiteral("--norestore"),
                                                       QStringLiteral("--nologo")}
                                        << "LibreOffice Writer"
                                        << "AXTextArea";
}

void TestRealApplications::editor()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, role);

    const QString file = m_files.filePath(QStringLiteral("note.txt"));
    QFile::remove(file);
    if (program != QStringLiteral("libreoffice")) {
        QFile note(file);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("alpha beta\n");
        note.close();
        arguments.append(file);
    }
    QProcess* app = m_apps.launch(program, arguments);
    QVERIFY(app);
    {
        X11Workspace workspace(std::nullopt);
        QVERIFY(waitForFrontmostName(workspace, name));
    }
    if (program == QStringLiteral("libreoffice")) {
        // Typed into the new document once it answers through AT-SPI (its autocorrection capitalises it).
        m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
        QTRY_VERIFY_WITH_TIMEOUT(focused(), timeout);
        m_ax.reset();
        QVERIFY(DesktopDriver::type(QStringLiteral("alpha beta")));
    }
    // Once the field answers with its text, select everything and make the backends only now: no focus event
    // was seen.
    m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    QTRY_VERIFY_WITH_TIMEOUT(
        focused()
            && string(focused(), QStringLiteral("AXValue")).contains(QStringLiteral("alpha beta"), Qt::CaseInsensitive),
        timeout);
    m_ax.reset();
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    X11Workspace workspace(std::nullopt);
    QCOMPARE(workspace.frontmostApplication()->localizedName, std::optional<QString>(name));

    AXUIElement field;
    QTRY_VERIFY_WITH_TIMEOUT((field = focused())
                                 && string(field, QStringLiteral("AXSelectedText"))
                                        .contains(QStringLiteral("alpha beta"), Qt::CaseInsensitive),
                             timeout);
    QCOMPARE(string(field, QStringLiteral("AXRole")), role);

    // The caret after the selection lies inside the field, on the screen (inside the window).
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("End")}));
    const auto selectedRange = [&]() -> std::optional<CFRange> {
        const auto value = read(field, QStringLiteral("AXSelectedTextRange"));
        return value ? value->rangeValue() : std::nullopt;
    };
    std::optional<CFRange> range;
    QTRY_VERIFY_WITH_TIMEOUT((range = selectedRange()) && range->length == 0 && range->location > 0, timeout);
    const AXAttributeResult caret = m_ax->copyParameterizedAttributeValue(
        field, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange(*range));
    QCOMPARE(caret.error, AXError::success);
    const auto position = read(field, QStringLiteral("AXPosition"));
    const auto size = read(field, QStringLiteral("AXSize"));
    QVERIFY(caret.value && caret.value->rectValue() && position && position->pointValue() && size && size->sizeValue());
    const QRectF caretRect = *caret.value->rectValue();
    const QRectF frame(*position->pointValue(), *size->sizeValue());
    QVERIFY2(frame.adjusted(-1, -1, 1, 1).contains(caretRect.topLeft()),
             qPrintable(QStringLiteral("caret %1,%2 outside the field %3,%4 %5x%6")
                            .arg(caretRect.x())
                            .arg(caretRect.y())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    // On the screen, not relative to the window: no nearer to the screen's corner than the window itself.
    const X11WindowProperties windows(X11WindowProperties::guiConnection());
    const std::optional<QPoint> origin =
        windows.origin(windows.frontWindowOf(workspace.frontmostApplication()->processIdentifier));
    QVERIFY(origin);
    QVERIFY2(frame.left() >= origin->x() && frame.top() >= origin->y(),
             qPrintable(QStringLiteral("field at %1,%2, window at %3,%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(origin->x())
                            .arg(origin->y())));

    // The window's title.
    const AXUIElement window = focusedWindow(workspace.frontmostApplication()->processIdentifier);
    QVERIFY(window);
    QVERIFY(!string(window, QStringLiteral("AXTitle")).isEmpty());
}

void TestRealApplications::terminalWithoutAccessibility()
{
    QProcess* xterm = m_apps.launch(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Shell: tav")});
    QVERIFY(xterm);
    X11Workspace workspace(std::nullopt);
    std::optional<RunningApplication> front;
    QTRY_VERIFY_WITH_TIMEOUT(
        (front = workspace.frontmostApplication()) && front->processIdentifier == xterm->processId(), timeout);
    m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    // No AT-SPI: the X window's own name stands for its title.
    const AXUIElement window = focusedWindow(front->processIdentifier);
    QVERIFY(window);
    QCOMPARE(string(window, QStringLiteral("AXTitle")), QStringLiteral("Shell: tav"));
    QVERIFY(!focused());
}

void TestRealApplications::renamedWindowClassIsFollowed()
{
    const QString dir = QDir::homePath() + QStringLiteral("/.local/share/applications");
    QVERIFY(QDir().mkpath(dir));
    QFile entry(dir + QStringLiteral("/tav-renamed.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(
        "[Desktop Entry]\nType=Application\nName=Renamed Tool\nExec=/opt/renamed\nStartupWMClass=tav-renamed\n");
    entry.close();
    const auto removeEntry = qScopeGuard([&entry] { entry.remove(); });

    QProcess* zenity =
        m_apps.launch(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--title=Rename")});
    QVERIFY(zenity);
    X11Workspace workspace(std::nullopt);
    QVERIFY(waitForFrontmostName(workspace, QStringLiteral("Zenity")));

    QVERIFY(DesktopDriver::xdotool({QStringLiteral("search"),
                                    QStringLiteral("--name"),
                                    QStringLiteral("^Rename$"),
                                    QStringLiteral("set_window"),
                                    QStringLiteral("--class"),
                                    QStringLiteral("tav-renamed")}));
    QVERIFY(waitForFrontmostName(workspace, QStringLiteral("Renamed Tool")));
    QCOMPARE(workspace.frontmostApplication()->bundleIdentifier, std::optional<QString>(QStringLiteral("tav-renamed")));
}

QTEST_MAIN(TestRealApplications)
#include "tst_RealApplications.moc"
