// The text-field integration on a real desktop: AT-SPI, the EWMH workspace, the X11 clipboard and
// XTest keystrokes, against a GTK application's entry.

#include "LogCapture.h"
#include "accessibility/AXTextObserver.h"
#include "accessibility/AXUIElementAttributes.h"
#include "accessibility/ActiveApp.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestScripting.h"
#include "platform/memory/MemoryBundle.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/PasteboardText.h"
#include "support/PendingScripts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
const QString kOwnIdentifier = QStringLiteral("com.corbrook.tavolinai");

void xdotool(const QStringList& arguments)
{
    QVERIFY(DesktopDriver::xdotool(arguments));
}

QString value(const AXUIElement& element)
{
    return AX::stringAttribute(element, QStringLiteral("AXValue")).valueOr(QStringLiteral("<unreadable>"));
}

} // namespace

class TestTextFieldOnDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void frontmostApplicationInfo();
    void iconFromTheDesktopEntry();
    void caretReportsWhileTyping();
    void selectedText();
    void insertTextFromAWorker();

private:
    std::unique_ptr<QProcess> m_app;
    AXUIElement m_field;
};

void TestTextFieldOnDesktop::initTestCase()
{
    auto scripting = std::make_shared<XTestScripting>();
    QVERIFY(scripting->isValid());
    PlatformServices services;
    services.accessibility = std::make_shared<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    services.workspace = std::make_shared<X11Workspace>(kOwnIdentifier);
    services.pasteboard = std::make_shared<QtPasteboard>();
    services.scripting = scripting;
    services.bundle =
        std::make_shared<MemoryBundle>(QVariantMap{{QStringLiteral("CFBundleIdentifier"), kOwnIdentifier}});
    Platform::install(services);
    QVERIFY(Platform::accessibility().isProcessTrustedWithOptions(false));
}

void TestTextFieldOnDesktop::init()
{
    if (QTest::currentTestFunction() == QByteArrayView("iconFromTheDesktopEntry"))
        return;
    m_app = std::make_unique<QProcess>();
    m_app->start(
        QStringLiteral("zenity"),
        {QStringLiteral("--entry"), QStringLiteral("--title=TavEntry"), QStringLiteral("--entry-text=hello world")});
    QVERIFY(m_app->waitForStarted(timeout));
    const qint32 pid = qint32(m_app->processId());

    // Frontmost, with its entry focused.
    QTRY_VERIFY_WITH_TIMEOUT(Platform::workspace().frontmostApplication()
                                 && Platform::workspace().frontmostApplication()->processIdentifier == pid,
                             timeout);
    QTRY_VERIFY_WITH_TIMEOUT(AX::focusedElement()
                                 && AX::stringAttribute(*AX::focusedElement(), QStringLiteral("AXRole")).valueOr({})
                                     == QLatin1String("AXTextField"),
                             timeout);
    m_field = *AX::focusedElement();
    QCOMPARE(value(m_field), QStringLiteral("hello world"));
}

void TestTextFieldOnDesktop::cleanup()
{
    m_field = {};
    if (m_app) {
        m_app->kill();
        m_app->waitForFinished(5000);
        m_app.reset();
    }
}

void TestTextFieldOnDesktop::frontmostApplicationInfo()
{
    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QVERIFY(info.localizedName && !info.localizedName->isEmpty());
    QCOMPARE(info.windowTitle, std::optional(QStringLiteral("TavEntry")));
    // zenity has no desktop entry of its own: no application file, so no icon.
    const auto application = Platform::workspace().frontmostApplication();
    QVERIFY(application);
    QCOMPARE(info.icon.has_value(),
             application->bundleIdentifier
                 && Platform::workspace().urlForApplicationWithBundleIdentifier(*application->bundleIdentifier));
}

void TestTextFieldOnDesktop::iconFromTheDesktopEntry()
{
    QProcess editor;
    editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server")});
    QVERIFY(editor.waitForStarted(timeout));
    QTRY_VERIFY_WITH_TIMEOUT(Platform::workspace().frontmostApplication()
                                 && Platform::workspace().frontmostApplication()->processIdentifier
                                     == qint32(editor.processId()),
                             timeout);

    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QCOMPARE(info.localizedName, std::optional(QStringLiteral("Mousepad")));
    QVERIFY(info.icon && !info.icon->isNull());
    QVERIFY(Platform::workspace().frontmostApplication()->bundleIdentifier);
    editor.kill();
    editor.waitForFinished(5000);
}

void TestTextFieldOnDesktop::caretReportsWhileTyping()
{
    QList<QVariantHash> reports;
    const NotificationSubscription subscription = NotificationCenter::defaultCenter().observe(
        NotificationName::cursorLocationUpdated(), [&](const QVariantHash& userInfo) { reports.append(userInfo); });
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(qint32(m_app->processId()));
    QVERIFY(observer);

    xdotool({QStringLiteral("key"), QStringLiteral("End")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("!")});
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), timeout);

    const QVariantHash report = reports.last();
    QCOMPARE(report.value(QStringLiteral("focusChanged")), QVariant(false));
    const AXUIElement reported = report.value(QStringLiteral("focusedElement")).value<AXUIElement>();
    QCOMPARE(reported, m_field);
    // The generic strategy: one point right of and three above the caret, inside the entry's frame.
    const QPointF caret(report.value(QStringLiteral("cursorX")).toDouble(),
                        report.value(QStringLiteral("cursorY")).toDouble());
    const auto position = AX::position(m_field);
    const auto size = AX::size(m_field);
    QVERIFY(position && size);
    QVERIFY2(QRectF(*position - QPointF(0, 3), *size).contains(caret), "the caret lies outside the entry");
    // Down to the bottom of the caret's line: a line of text, within the entry.
    const QVariant height = report.value(QStringLiteral("cursorHeight"));
    QCOMPARE(height.typeId(), QMetaType::Double);
    QVERIFY2(height.toDouble() > 3 + 6 && caret.y() + height.toDouble() <= position->y() + size->height(),
             qPrintable(QStringLiteral("%1 below %2 in %3 from %4")
                            .arg(height.toDouble())
                            .arg(caret.y())
                            .arg(size->height())
                            .arg(position->y())));
}

void TestTextFieldOnDesktop::selectedText()
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QTRY_COMPARE_WITH_TIMEOUT(PendingScripts::selectedText(), std::optional(QStringLiteral("hello world")), timeout);
    xdotool({QStringLiteral("key"), QStringLiteral("End")});
    QTRY_COMPARE_WITH_TIMEOUT(PendingScripts::selectedText(), std::optional(QString()), timeout);
}

void TestTextFieldOnDesktop::insertTextFromAWorker()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});

    // Asked for from a worker; the paste runs in the background while this thread's event loop turns.
    std::unique_ptr<QThread> worker(QThread::create([] { ActiveApp::insertText(QStringLiteral("inserted")); }));
    worker->start();
    QVERIFY(worker->wait(timeout));

    QTRY_COMPARE_WITH_TIMEOUT(value(m_field), QStringLiteral("inserted"), timeout);
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    // The clipboard holds again what it held before.
    QTRY_COMPARE_WITH_TIMEOUT(
        PasteboardText::read(Platform::pasteboard()), std::optional(QStringLiteral("mine")), timeout);
}

QTEST_MAIN(TestTextFieldOnDesktop)
#include "tst_TextFieldOnDesktop.moc"
