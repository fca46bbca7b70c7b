// Terminals on a real desktop through the Linux backends: the frontmost name, the highlighted text read
// without a keystroke, the answer inserted with the terminal's own paste, and the command running in the
// terminal never interrupted. xterm has no accessibility; xfce4-terminal is a VTE terminal with it.

#include "LogCapture.h"
#include "RealDesktop.h"
#include "accessibility/ActiveApp.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scripting.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XTestScripting.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/KeystrokeScripts.h"
#include "support/PendingScripts.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

namespace {

constexpr int timeout = Deadline::desktopStepMs;

void xdotool(const QStringList& arguments)
{
    QVERIFY(DesktopDriver::xdotool(arguments));
}

QByteArray readPrimary()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
    return xclip.waitForFinished(timeout) ? xclip.readAllStandardOutput() : QByteArray();
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Alive and not a zombie: an interrupted sleep may linger unreaped.
bool running(qint64 pid)
{
    const QString stat = fileText(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(QLatin1Char(')'));
    return end > 0 && stat.size() > end + 2 && !QStringLiteral("ZXx").contains(stat.at(end + 2));
}

} // namespace

class TestTerminals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void selectionAndInsertion_data();
    void selectionAndInsertion();
    void aPasteTheTerminalCannotTakeInsertsNothing_data();
    void aPasteTheTerminalCannotTakeInsertsNothing();
    void highlightedLineBelowScrolledOffLines();

private:
    // Starts the terminal with a shell that prints "alpha bravo", runs a sleep in the foreground and
    // writes the line it reads to a file; waits until the terminal is the active window.
    void startTerminal(const QString& program, QStringList options);

    RealDesktop m_desktop;
    QProcess* m_terminal = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_lineFile;
    qint64 m_sleepPid = 0;
    quint32 m_window = 0;
};

void TestTerminals::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTerminals::cleanup()
{
    // It never ends by itself: its survival cannot depend on how long the test took.
    if (m_sleepPid > 0)
        ::kill(pid_t(m_sleepPid), SIGKILL);
    m_sleepPid = 0;
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    RealDesktop::uninstall();
    m_desktop.applications().stopAll();
    m_terminal = nullptr;
    m_dir.reset();
}

void TestTerminals::startTerminal(const QString& program, QStringList options)
{
    // A command in the foreground that an interrupt ends (a background job of a shell without job control
    // would ignore it), and a line read from the terminal into a file.
    const QString pidFile = m_dir->filePath(QStringLiteral("sleep.pid"));
    m_lineFile = m_dir->filePath(QStringLiteral("line.txt"));
    const QString shell =
        QStringLiteral("printf 'alpha bravo\\n'; env --default-signal=INT sleep infinity & echo $! > '%1'; "
                       "IFS= read -r line; printf %s \"$line\" > '%2'; wait")
            .arg(pidFile, m_lineFile);
    m_terminal =
        m_desktop.applications().launch(program,
                                        options << QStringLiteral("bash") << QStringLiteral("--norc")
                                                << QStringLiteral("--noprofile") << QStringLiteral("-c") << shell);
    QVERIFY(m_terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!fileText(pidFile).trimmed().isEmpty(), timeout);
    m_sleepPid = fileText(pidFile).trimmed().toLongLong();
    QVERIFY(running(m_sleepPid));
    const X11WindowProperties windows(X11WindowProperties::guiConnection());
    const qint32 pid = qint32(m_terminal->processId());
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
    // Its window, once mapped where the pointer can reach it.
    QTRY_VERIFY_WITH_TIMEOUT((m_window = windows.frontWindowOf(pid)) && windows.origin(m_window), timeout);
}

void TestTerminals::selectionAndInsertion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backendsFirst");

    const QStringList xterm{QStringLiteral("-T"), QStringLiteral("TavTerm"), QStringLiteral("-e")};
    const QStringList vte{QStringLiteral("--disable-server"),
                          QStringLiteral("--hide-menubar"),
                          QStringLiteral("--hide-toolbar"),
                          QStringLiteral("--hide-scrollbar"),
                          QStringLiteral("-T"),
                          QStringLiteral("TavTerm"),
                          QStringLiteral("-x")};
    for (const bool backendsFirst : {false, true}) {
        const char* order = backendsFirst ? "started after the backends" : "running before the backends";
        QTest::addRow("xterm %s", order) << QStringLiteral("xterm") << xterm << QStringLiteral("XTerm")
                                         << backendsFirst;
        QTest::addRow("xfce4-terminal %s", order)
            << QStringLiteral("xfce4-terminal") << vte << QStringLiteral("Xfce Terminal") << backendsFirst;
    }
}

void TestTerminals::selectionAndInsertion()
{
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(bool, backendsFirst);

    if (backendsFirst)
        RealDesktop::install();
    startTerminal(program, options);
    if (QTest::currentTestFailed())
        return;
    if (!backendsFirst)
        RealDesktop::install();

    QTRY_COMPARE_WITH_TIMEOUT(
        ActiveApp::shared().frontmostApplicationInfo().localizedName, std::optional(name), timeout);

    // Nothing highlighted in the terminal: PRIMARY is another client's, the selection is empty.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
    clipboard->setText(QStringLiteral("mine"), QClipboard::Clipboard);
    QCOMPARE(PendingScripts::selectedText(timeout), std::optional(QString()));

    // "alpha" highlighted with a double click on the first line.
    const std::optional<QPoint> origin = X11WindowProperties(X11WindowProperties::guiConnection()).origin(m_window);
    QVERIFY(origin);
    xdotool({QStringLiteral("mousemove"),
             QString::number(origin->x() + 12),
             QString::number(origin->y() + 8),
             QStringLiteral("click"),
             QStringLiteral("--repeat"),
             QStringLiteral("2"),
             QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(PendingScripts::selectedText(timeout), std::optional(QStringLiteral("alpha")), timeout);
    // The user's clipboard is as it was.
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("mine"));

    QVERIFY(RealDesktop::insert(QStringLiteral("tav inserted words"), timeout));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // The shell has read the line: every key we sent before it has reached the terminal.
    QTRY_COMPARE_WITH_TIMEOUT(fileText(m_lineFile), QStringLiteral("tav inserted words"), timeout);
    QVERIFY2(running(m_sleepPid), "the command in the terminal was interrupted");
    QCOMPARE(m_terminal->state(), QProcess::Running);
    // What the user highlighted can still be pasted with the middle button, also after a paste through PRIMARY.
    QCOMPARE(readPrimary(), QByteArray("alpha"));
}

void TestTerminals::aPasteTheTerminalCannotTakeInsertsNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<std::optional<QString>>("clipboard");
    QTest::addColumn<QString>("reason");

    const QStringList title{QStringLiteral("-T"), QStringLiteral("TavTerm"), QStringLiteral("-e")};
    QTest::newRow("Shift+Insert bound to nothing")
        << (QStringList{QStringLiteral("-xrm"),
                        QStringLiteral("XTerm*VT100.translations: #override Shift<KeyPress>Insert: ignore()")}
            + title)
        << std::optional(QStringLiteral("tav text")) << QStringLiteral("the terminal did not ask for the text");
    QTest::newRow("no text on the clipboard")
        << title << std::optional<QString>() << QStringLiteral("the clipboard gave no text");
}

void TestTerminals::aPasteTheTerminalCannotTakeInsertsNothing()
{
    QFETCH(QStringList, options);
    QFETCH(std::optional<QString>, clipboard);
    QFETCH(QString, reason);

    RealDesktop::install();
    startTerminal(QStringLiteral("xterm"), options);
    if (QTest::currentTestFailed())
        return;
    Platform::pasteboard().clearContents();
    if (clipboard)
        Platform::pasteboard().setString(*clipboard);

    LogCapture log;
    ScriptResult result;
    // On a worker, as the application runs it, while this thread serves the clipboard.
    std::unique_ptr<QThread> worker(
        QThread::create([&result] { result = Platform::scripting().run(KeystrokeScripts::pasteScript); }));
    worker->start();
    QVERIFY(QTest::qWaitFor([&worker] { return worker->isFinished(); }, timeout));
    QCOMPARE(result.errorDescription, std::optional(XTestScripting::terminalPasteDescription()));
    QVERIFY2(log.lines().contains(QStringLiteral("🔴 Terminal paste: nothing inserted, ") + reason),
             qPrintable(log.lines().join(u'\n')));

    // Our line is all the shell reads: no stray key went before it.
    QVERIFY(DesktopDriver::type(QStringLiteral("z\n")));
    QTRY_COMPARE_WITH_TIMEOUT(fileText(m_lineFile), QStringLiteral("z"), timeout);
    QVERIFY2(running(m_sleepPid), "the command in the terminal was interrupted");
}

void TestTerminals::highlightedLineBelowScrolledOffLines()
{
    RealDesktop::install();
    // More lines than the window shows: VTE's accessibility counts its selection from another line.
    QProcess* terminal =
        m_desktop.applications().launch(QStringLiteral("xfce4-terminal"),
                                        {QStringLiteral("--disable-server"),
                                         QStringLiteral("--hide-menubar"),
                                         QStringLiteral("--hide-toolbar"),
                                         QStringLiteral("--hide-scrollbar"),
                                         QStringLiteral("--geometry=50x10"),
                                         QStringLiteral("-T"),
                                         QStringLiteral("TavTerm"),
                                         QStringLiteral("-x"),
                                         QStringLiteral("bash"),
                                         QStringLiteral("--norc"),
                                         QStringLiteral("--noprofile"),
                                         QStringLiteral("-c"),
                                         QStringLiteral("for i in $(seq 1 40); do echo \"gamma $i\"; done; exec sleep "
                                                        "infinity")});
    QVERIFY(terminal);
    const qint32 pid = qint32(terminal->processId());
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
    const X11WindowProperties windows(X11WindowProperties::guiConnection());
    QTRY_VERIFY_WITH_TIMEOUT((m_window = windows.frontWindowOf(pid)) && windows.origin(m_window), timeout);
    const std::optional<QPoint> origin = windows.origin(m_window);
    QVERIFY(origin);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The third line shown, highlighted with a triple click.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!DesktopDriver::xdotool({QStringLiteral("mousemove"),
                                         QString::number(origin->x() + 12),
                                         QString::number(origin->y() + 45),
                                         QStringLiteral("click"),
                                         QStringLiteral("--repeat"),
                                         QStringLiteral("3"),
                                         QStringLiteral("1")}))
                return false;
            return clipboard->text(QClipboard::Selection).startsWith(QStringLiteral("gamma 3"));
        }(),
        timeout);
    // Qt's own read of it ends the line as text/plain does (CR LF).
    const QString highlighted =
        clipboard->text(QClipboard::Selection).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::optional<QString> selection = PendingScripts::selectedText(timeout);
    QVERIFY2(selection == highlighted,
             qPrintable(QStringLiteral("read \"%1\", highlighted \"%2\"")
                            .arg(selection.value_or(QStringLiteral("<none>")), highlighted)));
}

QTEST_MAIN(TestTerminals)
#include "tst_Terminals.moc"
