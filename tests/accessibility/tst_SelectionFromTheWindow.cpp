// The selection read from the window the user asked over, and from no other, on a real desktop through the
// Linux backends: Tk (no _NET_WM_PID, no accessibility) in front of an editor that keeps a selection, a
// program owning PRIMARY from a second X connection, and a program stopped while it takes the copy keystroke.

#include "RealDesktop.h"
#include "accessibility/ActiveApp.h"
#include "platform/EventMonitors.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11EventMonitors.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/PendingScripts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
// The virtual key code of the C key, which the copy keystroke presses.
constexpr int keyCodeC = 8;

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A selection as another program reads it (xclip); empty when nobody serves it in time.
QString selectionText(const QString& selection)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-o")});
    if (!xclip.waitForFinished(timeout) || xclip.exitCode() != 0)
        return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

class TestSelectionFromTheWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void anotherApplicationsSelectionIsNotTheWindows();
    void primaryOwnedFromASecondConnection();
    void aCopyTakenLateIsReadAndTheClipboardPutBack_data();
    void aCopyTakenLateIsReadAndTheClipboardPutBack();

private:
    // wish running the script with the options, once its window titled TavTk is in
    // front; its process.
    QProcess* startTk(const QString& script, const QStringList& options = {});

    RealDesktop m_desktop;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_stopped = 0;
};

void TestSelectionFromTheWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Nothing kept between the editors of two tests (mousepad reopens a killed one's documents).
    qputenv("GSETTINGS_BACKEND", "memory");
    RealDesktop::install();
}

void TestSelectionFromTheWindow::cleanup()
{
    if (m_stopped)
        ::kill(pid_t(m_stopped), SIGCONT);
    m_stopped = 0;
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    RealDesktop::uninstall();
    m_desktop.applications().stopAll();
    m_dir.reset();
}

QProcess* TestSelectionFromTheWindow::startTk(const QString& script, const QStringList& options)
{
    const QString path = m_dir->filePath(QStringLiteral("window.tcl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) != script.toUtf8().size())
        return nullptr;
    file.close();
    // Tk's own options (-name) follow the script.
    QProcess* tk = m_desktop.applications().launch(QStringLiteral("wish"), QStringList{path} + options);
    const auto inFront = [] {
        return DesktopDriver::xdotoolOutput({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
            == QStringLiteral("TavTk");
    };
    if (!tk || !QTest::qWaitFor(inFront, timeout))
        return nullptr;
    return tk;
}

void TestSelectionFromTheWindow::anotherApplicationsSelectionIsNotTheWindows()
{
    // The editor behind keeps its whole text selected, and its field the last focused one on the desktop.
    const QString secret = QStringLiteral("SECRET2 from mousepad");
    const QString document = m_dir->filePath(QStringLiteral("secret.txt"));
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(secret.toUtf8());
    file.close();
    QProcess* editor =
        m_desktop.applications().launch(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), document});
    QVERIFY(editor);
    QVERIFY(RealDesktop::waitForField(
        qint32(editor->processId()), [&secret](const QString& value) { return value == secret; }, timeout));
    QVERIFY(QTest::qWaitFor(
        [&secret] { return DesktopDriver::keys(QStringLiteral("ctrl+a")) && selectionText("primary") == secret; },
        timeout));

    const QString contents = m_dir->filePath(QStringLiteral("tk-contents"));
    QProcess* tk = startTk(QStringLiteral("wm title . TavTk\n"
                                          "text .t\n"
                                          "pack .t\n"
                                          ".t insert 1.0 {alpha tkword omega}\n"
                                          "focus -force .t\n"));
    QVERIFY(tk);

    const std::optional<QString> nothingSelected = PendingScripts::selectedText(timeout);
    QVERIFY(nothingSelected);
    QVERIFY2(!nothingSelected->contains(QStringLiteral("SECRET2")), qPrintable(*nothingSelected));
    QCOMPARE(*nothingSelected, QString());
    // Named from the X server, its window naming no process.
    QVERIFY(ActiveApp::shared().frontmostApplicationInfo().localizedName.has_value());

    // A word the user double-clicks in Tk is what is read.
    const X11WindowProperties windows(X11WindowProperties::guiConnection());
    const std::optional<QPoint> origin = windows.origin(windows.activeWindow());
    QVERIFY(origin);
    QVERIFY(QTest::qWaitFor(
        [&origin] {
            return DesktopDriver::xdotool({QStringLiteral("mousemove"),
                                           QString::number(origin->x() + 60),
                                           QString::number(origin->y() + 8),
                                           QStringLiteral("click"),
                                           QStringLiteral("--repeat"),
                                           QStringLiteral("2"),
                                           QStringLiteral("1")})
                && selectionText("primary") == QStringLiteral("tkword");
        },
        timeout));
    QCOMPARE(PendingScripts::selectedText(timeout), std::optional(QStringLiteral("tkword")));
}

void TestSelectionFromTheWindow::primaryOwnedFromASecondConnection()
{
    // A terminal by its class, holding its highlighted line from a window of a second connection to the
    // display, as alacritty does ("unix:N" is the same display under a name Tk does not share a connection for).
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QVERIFY(display.startsWith(u':'));
    QProcess* terminal = startTk(QStringLiteral("wm title . TavTk\n"
                                                "toplevel .owner -screen unix%1\n"
                                                "wm withdraw .owner\n"
                                                "foreach type {STRING UTF8_STRING} {\n"
                                                "    selection handle -selection PRIMARY -type $type .owner {apply "
                                                "{{offset count} {string range {gamma 11} $offset [expr {$offset + "
                                                "$count - 1}]}}}\n"
                                                "}\n"
                                                "selection own -selection PRIMARY .owner\n"
                                                "focus -force .\n")
                                     .arg(display),
                                 {QStringLiteral("-name"), QStringLiteral("alacritty")});
    QVERIFY(terminal);
    QTRY_COMPARE_WITH_TIMEOUT(selectionText("primary"), QStringLiteral("gamma 11"), timeout);
    QCOMPARE(PendingScripts::selectedText(timeout), std::optional(QStringLiteral("gamma 11")));
}

void TestSelectionFromTheWindow::aCopyTakenLateIsReadAndTheClipboardPutBack_data()
{
    QTest::addColumn<int>("stoppedMs");
    QTest::newRow("stopped 0.3 s") << 300;
    QTest::newRow("stopped 1.2 s") << 1200;
}

void TestSelectionFromTheWindow::aCopyTakenLateIsReadAndTheClipboardPutBack()
{
    QFETCH(int, stoppedMs);

    // Its selection kept from PRIMARY: only a copy keystroke reads it.
    QProcess* tk = startTk(QStringLiteral("wm title . TavTk\n"
                                          "text .t -exportselection 0\n"
                                          "pack .t\n"
                                          ".t insert 1.0 {first second third}\n"
                                          ".t tag add sel 1.6 1.12\n"
                                          "focus -force .t\n"));
    QVERIFY(tk);
    Platform::pasteboard().setString(QStringLiteral("USERCLIP"));
    QTRY_COMPARE_WITH_TIMEOUT(selectionText("clipboard"), QStringLiteral("USERCLIP"), timeout);

    // Busy before the keystroke reaches it (the copy waits a tenth of a second before its keystroke), and
    // for a while after the keystroke was sent.
    X11EventMonitors monitors;
    const auto token =
        monitors.addGlobalMonitorForEvents(EventMask::keyDown, [this, stoppedMs](const MonitoredEvent& event) {
            if (event.keyCode != keyCodeC || !m_stopped)
                return;
            QTimer::singleShot(stoppedMs, this, [this] {
                ::kill(pid_t(m_stopped), SIGCONT);
                m_stopped = 0;
            });
        });
    QVERIFY(token);
    std::optional<QString> answer;
    QObject context;
    ActiveApp::getSelectedText(&context, [&answer](const QString& text) { answer = text; });
    m_stopped = tk->processId();
    QCOMPARE(::kill(pid_t(m_stopped), SIGSTOP), 0);
    QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }, timeout + stoppedMs));
    monitors.removeMonitor(*token);
    QCOMPARE(*answer, QStringLiteral("second"));
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    QCOMPARE(selectionText("clipboard"), QStringLiteral("USERCLIP"));
}

QTEST_MAIN(TestSelectionFromTheWindow)
#include "tst_SelectionFromTheWindow.moc"
