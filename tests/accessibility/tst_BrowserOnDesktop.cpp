// The text-field integration against Chromium's web content on the headless desktop, through the product's
// own selection read, caret reports and paste, with the browser in front before the backends are made
// (its field found by searching) and started after them (found through its focus events).

#include "RealDesktop.h"
#include "accessibility/AXTextObserver.h"
#include "accessibility/AXUIElementAttributes.h"
#include "accessibility/ActiveApp.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/PendingScripts.h"

#include <QFile>
#include <QTemporaryDir>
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
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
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
    // Waits until the browser is in front with its textarea focused and answering with its text.
    AXUIElement waitForField(qint32 pid);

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
    m_desktop.stopAll();
}

QProcess* TestBrowserOnDesktop::launchBrowser()
{
    // A fresh profile each time: no first-run pages, no restored session, no keyring.
    const QString profile = m_files.filePath(QStringLiteral("profile-%1").arg(++m_profiles));
    return m_desktop.launch(QStringLiteral("chromium"),
                            {QStringLiteral("--no-sandbox"),
                             QStringLiteral("--force-renderer-accessibility"),
                             QStringLiteral("--user-data-dir=") + profile,
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--no-default-browser-check"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--password-store=basic"),
                             QUrl::fromLocalFile(m_page).toString()});
}

AXUIElement TestBrowserOnDesktop::waitForField(qint32 pid)
{
    AXUIElement field;
    const bool found = QTest::qWaitFor(
        [&] {
            if (RealDesktop::activePid() != pid)
                return false;
            const std::optional<AXUIElement> element = RealDesktop::focused();
            if (!element
                || RealDesktop::stringAttribute(*element, QStringLiteral("AXValue")) != QStringLiteral("alpha beta"))
                return false;
            field = *element;
            return true;
        },
        timeout);
    if (!found && RealDesktop::focused())
        qWarning() << "focused:" << RealDesktop::stringAttribute(*RealDesktop::focused(), QStringLiteral("AXRole"))
                   << RealDesktop::stringAttribute(*RealDesktop::focused(), QStringLiteral("AXValue"));
    return found ? field : AXUIElement();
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
        QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
        // In front with its field focused before anything listens.
        QTRY_VERIFY_WITH_TIMEOUT(RealDesktop::windowName(pid).value_or(QString()).startsWith(QStringLiteral("ready")),
                                 timeout);
        RealDesktop::install();
    }
    const AXUIElement field = waitForField(pid);
    QVERIFY(field);
    QCOMPARE(RealDesktop::stringAttribute(field, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));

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
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" gamma")});
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::windowName(pid).value_or(QString()).section(QLatin1Char(' '), 0, 2),
                              QStringLiteral("value:alpha beta gamma"),
                              timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), timeout);
    const QVariantHash report = reports.last();
    QCOMPARE(report.value(QStringLiteral("focusedElement")).value<AXUIElement>(), field);
    const QPointF caret(report.value(QStringLiteral("cursorX")).toDouble(),
                        report.value(QStringLiteral("cursorY")).toDouble());
    const auto position = AX::position(field);
    const auto size = AX::size(field);
    QVERIFY(position && size);
    const QRectF frame(*position, *size);
    QVERIFY2(frame.adjusted(0, -3, 0, 0).contains(caret),
             qPrintable(QStringLiteral("caret %1,%2 outside the field %3,%4 %5x%6")
                            .arg(caret.x())
                            .arg(caret.y())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    // Past the first word on its line: the report follows the caret, not the field's corner.
    QVERIFY(caret.x() > frame.x() + 20);

    // The answer pasted over the selection through the product's own path, as the page itself tells it.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    QTRY_COMPARE_WITH_TIMEOUT(
        PendingScripts::selectedText(), std::optional(QStringLiteral("alpha beta gamma")), timeout);
    bool inserted = false;
    QObject context;
    ActiveApp::insertText(QStringLiteral("inserted answer"), &context, [&inserted] { inserted = true; });
    QTRY_VERIFY_WITH_TIMEOUT(inserted, timeout);
    QTRY_VERIFY_WITH_TIMEOUT(
        RealDesktop::windowName(pid).value_or(QString()).startsWith(QStringLiteral("value:inserted answer -")),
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

    // A terminal comes to the front; whatever reaches its shell's input lands in the file.
    const QString typed = m_files.filePath(QStringLiteral("typed.txt"));
    QProcess* terminal = m_desktop.launch(
        QStringLiteral("xterm"),
        {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > '%1'").arg(typed)});
    QVERIFY(terminal);
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), qint32(terminal->processId()), timeout);

    // The browser keeps its field focused in the background: its selection is not the terminal's.
    QCOMPARE(PendingScripts::selectedText(), std::optional(QString()));
    QVERIFY(PendingScripts::waitUntilOver(timeout));

    // What the user types now is the first thing the terminal's program got: no paste, no interrupt.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("end\n")});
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
