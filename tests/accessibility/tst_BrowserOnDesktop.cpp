// The text-field integration against Chromium's web content on the headless desktop, through the product's
// own selection read, caret reports and paste, with the browser in front before the backends are made
// (its field found by searching) and started after them (found through its focus events).

#include "RealDesktop.h"
#include "accessibility/AXTextObserver.h"
#include "accessibility/ActiveApp.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/DesktopDriver.h"
#include "support/PendingScripts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

constexpr int timeout = 60000;

// The page tells its textarea's value through its own title, so the window's name shows what arrived.
constexpr const char* page = R"(<!doctype html>
<html><head><title>ready</title></head><body>
<textarea id="field" rows="6" cols="50" autofocus>alpha beta</textarea>
<script>
const field = document.getElementById('field');
field.addEventListener('input', () => { document.title = 'value:' + field.value; });
field.focus();
</script></body></html>
)";

void xdotool(const QStringList& arguments)
{
    QVERIFY(DesktopDriver::xdotool(arguments));
}

} // namespace

class TestBrowserOnDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void textarea_data();
    void textarea();
    void backgroundSelectionWithTerminalInFront();

private:
    QProcess* launchBrowser();
    static AXUIElement waitForField(qint32 pid);

    RealDesktop m_desktop;
    QTemporaryDir m_files;
    QString m_page;
    int m_profiles = 0;
};

void TestBrowserOnDesktop::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_page = m_files.filePath(QStringLiteral("field.html"));
    QFile file(m_page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(page);
}

void TestBrowserOnDesktop::cleanup()
{
    RealDesktop::uninstall();
    m_desktop.applications().stopAll();
}

QProcess* TestBrowserOnDesktop::launchBrowser()
{
    // A fresh profile each time: no first-run pages, no restored session, no keyring.
    const QString profile = m_files.filePath(QStringLiteral("profile-%1").arg(++m_profiles));
    return m_desktop.applications().launch(QStringLiteral("chromium"),
                                           {QStringLiteral("--no-sandbox"),
                                            QStringLiteral("--force-renderer-accessibility"),
                                            QStringLiteral("--user-data-dir=") + profile,
                                            QStringLiteral("--no-first-run"),
                                            QStringLiteral("--no-default-browser-check"),
                                            QStringLiteral("--disable-gpu"),
                                            QStringLiteral("--password-store=basic"),
                                            QUrl::fromLocalFile(m_page).toString()});
}

// The browser in front with its textarea focused and answering with its text.
AXUIElement TestBrowserOnDesktop::waitForField(qint32 pid)
{
    return RealDesktop::waitForField(
        pid, [](const QString& value) { return value == QStringLiteral("alpha beta"); }, timeout);
}

void TestBrowserOnDesktop::textarea_data()
{
    QTest::addColumn<bool>("startedAfterBackends");
    QTest::newRow("running before the backends") << false;
    QTest::newRow("started after the backends") << true;
}

void TestBrowserOnDesktop::textarea()
{
    QFETCH(bool, startedAfterBackends);

    if (startedAfterBackends)
        RealDesktop::install();
    QProcess* browser = launchBrowser();
    QVERIFY(browser);
    const qint32 pid = qint32(browser->processId());
    if (!startedAfterBackends) {
        // In front with its page loaded before anything listens.
        QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(RealDesktop::windowName(pid).value_or(QString()).startsWith(QStringLiteral("ready")),
                                 timeout);
        RealDesktop::install();
    }
    const AXUIElement field = waitForField(pid);
    QVERIFY(field);
    QCOMPARE(RealDesktop::stringAttribute(field, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));

    // The name the desktop shows for it: its desktop entry's.
    const FrontmostApplicationInfo info = ActiveApp::shared().frontmostApplicationInfo();
    QCOMPARE(info.localizedName.value_or(QStringLiteral("<none>")), QStringLiteral("Chromium Web Browser"));
    QVERIFY2(info.windowTitle.value_or(QString()).startsWith(QStringLiteral("ready")),
             qPrintable(info.windowTitle.value_or(QStringLiteral("<none>"))));

    // The selection, read without copying.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QTRY_COMPARE_WITH_TIMEOUT(PendingScripts::selectedText(), std::optional(QStringLiteral("alpha beta")), timeout);

    // Typing at the end: the caret reports lie inside the field.
    QList<QVariantHash> reports;
    const NotificationSubscription subscription = NotificationCenter::defaultCenter().observe(
        NotificationName::cursorLocationUpdated(), [&](const QVariantHash& userInfo) { reports.append(userInfo); });
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(pid);
    QVERIFY(observer);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    QVERIFY(DesktopDriver::type(QStringLiteral(" gamma")));
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::windowName(pid).value_or(QString()).section(QLatin1Char(' '), 0, 2),
                              QStringLiteral("value:alpha beta gamma"),
                              timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), timeout);
    QCOMPARE(reports.last().value(QStringLiteral("focusedElement")).value<AXUIElement>(), field);
    const QString outside = RealDesktop::caretOutside(reports.last(), field);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));

    // The answer pasted over the selection through the product's own path, as the page itself tells it.
    // The caret observer still reads the browser over AT-SPI on this thread while the browser asks for
    // the clipboard: the hand-over must not wait for this thread.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QTRY_COMPARE_WITH_TIMEOUT(
        PendingScripts::selectedText(), std::optional(QStringLiteral("alpha beta gamma")), timeout);
    QVERIFY(RealDesktop::insert(QStringLiteral("inserted answer"), timeout));
    QTRY_VERIFY2_WITH_TIMEOUT(
        RealDesktop::windowName(pid).value_or(QString()).startsWith(QStringLiteral("value:inserted answer -")),
        qPrintable(RealDesktop::windowName(pid).value_or(QStringLiteral("<no window>"))),
        timeout);
    QCOMPARE(RealDesktop::stringAttribute(field, QStringLiteral("AXValue")), QStringLiteral("inserted answer"));
}

void TestBrowserOnDesktop::backgroundSelectionWithTerminalInFront()
{
    RealDesktop::install();
    QProcess* browser = launchBrowser();
    QVERIFY(browser);
    QVERIFY(waitForField(qint32(browser->processId())));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QTRY_COMPARE_WITH_TIMEOUT(PendingScripts::selectedText(), std::optional(QStringLiteral("alpha beta")), timeout);

    // A terminal comes to the front; whatever reaches its program's input lands in the file.
    const QString typed = m_files.filePath(QStringLiteral("typed.txt"));
    QProcess* terminal = m_desktop.applications().launch(
        QStringLiteral("xterm"),
        {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > '%1'").arg(typed)});
    QVERIFY(terminal);
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), qint32(terminal->processId()), timeout);
    // The product's own view of the window in front follows the window manager's events: the read asks
    // it, so it must have seen the terminal too.
    QTRY_COMPARE_WITH_TIMEOUT(
        Platform::workspace().frontmostApplication().value_or(RunningApplication()).processIdentifier,
        qint32(terminal->processId()),
        timeout);

    // The browser keeps its field focused in the background: its selection is not the terminal's.
    QCOMPARE(PendingScripts::selectedText(), std::optional(QString()));
    QVERIFY(PendingScripts::waitUntilOver(timeout));

    // What the user types now is the first thing the terminal's program got: no paste, no interrupt.
    QVERIFY(DesktopDriver::type(QStringLiteral("end\n")));
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            QFile file(typed);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }(),
        QByteArray("end\n"),
        timeout);
    QCOMPARE(terminal->state(), QProcess::Running);
}

QTEST_MAIN(TestBrowserOnDesktop)
#include "tst_BrowserOnDesktop.moc"
