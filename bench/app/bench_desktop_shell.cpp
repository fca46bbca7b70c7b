// The application as a user meets it, mousepad focused: hotkey release -> prompt panel holding the
// keyboard (with and without a selection), start -> hotkey grabbed, start -> tray icon embedded, idle
// memory and CPU; the longest stand-still of its GUI thread while the panel opens over LibreOffice Writer
// on its first look. Runs inside tests/support/headless-desktop.sh --tray.

#include "RunningApp.h"
#include "support/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace DesktopBench;

namespace {

// One session serves every repetition of the hotkey measurement.
std::unique_ptr<RunningApp> sharedSession;

void hotkeyToPanel(benchmark::State& state)
{
    const bool withSelection = state.range(0) != 0;
    if (!sharedSession) {
        sharedSession = std::make_unique<RunningApp>();
        if (!sharedSession->start()) {
            state.SkipWithError("the desktop, mousepad or the application did not come up");
            return;
        }
    }
    RunningApp& session = *sharedSession;
    DesktopDriver& driver = session.driver();
    for (auto _ : state) {
        if (withSelection)
            driver.chord({controlKey, aKey});
        else
            driver.chord({rightKey});
        driver.key(controlKey, true);
        driver.key(altKey, true);
        driver.key(returnKey, true);
        const auto released = Clock::now();
        driver.key(returnKey, false);
        driver.key(altKey, false);
        driver.key(controlKey, false);
        if (!session.waitForActivePid(session.appPid())) {
            state.SkipWithError("the panel did not take the keyboard");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - released).count());
        // Close it again: the editor is frontmost for the next press.
        driver.chord({controlKey, altKey, returnKey});
        if (!session.waitForActivePid(session.editorPid())) {
            state.SkipWithError("the panel did not close");
            return;
        }
    }
}

// Whether another client holds the default hotkey (Ctrl+Alt+Return) on the root. The probe's own grab is
// let go in the same batch of requests, so the server serves both before it turns to the application.
bool hotkeyGrabbedByOther(XEventWatch& watch)
{
    constexpr quint16 modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    constexpr auto key = xcb_keycode_t(returnKey);
    const xcb_void_cookie_t grab = xcb_grab_key_checked(
        watch.connection(), 1, watch.root(), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_ungrab_key(watch.connection(), key, watch.root(), modifiers);
    xcb_generic_error_t* error = xcb_request_check(watch.connection(), grab);
    const bool taken = error && error->error_code == XCB_ACCESS;
    free(error);
    return taken;
}

// One start of the application with mousepad in front, timed from the moment it is launched until
// ready() holds.
void timeStart(benchmark::State& state, const char* what, const std::function<bool(XEventWatch&, qint64)>& ready)
{
    sharedSession.reset();
    RunningApp editor;
    if (!editor.startEditor()) {
        state.SkipWithError("the desktop or mousepad did not come up");
        return;
    }
    for (auto _ : state) {
        XEventWatch watch;
        QProcess app;
        QTemporaryFile log;
        log.open();
        app.setStandardErrorFile(log.fileName());
        writeSettings();
        const auto started = Clock::now();
        app.start(QStringLiteral(TAV_APP_BINARY), {});
        app.waitForStarted();
        if (!ready(watch, app.processId())) {
            state.SkipWithError(what);
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        // Quitting while it still sets up would measure nothing more; the tray icon comes last.
        watch.waitForViewableWindowOf(app.processId(), std::chrono::seconds(20));
        app.terminate();
        app.waitForFinished(5000);
        if (log.seek(0) && log.readAll().contains("is taken")) {
            state.SkipWithError("the probe held the hotkey when the application asked for it");
            return;
        }
    }
}

void startToHotkeyGrabbed(benchmark::State& state)
{
    timeStart(state, "the hotkey was never grabbed", [](XEventWatch& watch, qint64) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!hotkeyGrabbedByOther(watch)) {
            if (Clock::now() > deadline)
                return false;
            QThread::usleep(500);
        }
        return true;
    });
}

void startToTrayIcon(benchmark::State& state)
{
    timeStart(state, "no tray icon", [](XEventWatch& watch, qint64 pid) {
        return watch.waitForViewableWindowOf(pid, std::chrono::seconds(20));
    });
}

qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the command.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Context switches of every thread of the process (voluntary ones are wake-ups from a wait); a thread that
// ended meanwhile is not counted.
qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

void idle(benchmark::State& state)
{
    sharedSession.reset();
    for (auto _ : state) {
        RunningApp session;
        if (!session.start()) {
            state.SkipWithError("the desktop, mousepad or the application did not come up");
            return;
        }
        QThread::sleep(60);
        const qint64 rss = rssKiB(session.appPid());
        const qint64 before = cpuTicks(session.appPid());
        const qint64 switchesBefore = contextSwitches(session.appPid());
        QThread::sleep(30);
        state.counters["idle_rss_MiB"] = double(rss) / 1024.0;
        state.counters["cpu_ticks_30s"] = double(cpuTicks(session.appPid()) - before);
        // Only the permission item's refresh (every 5 s) should wake the process.
        state.counters["wakeups_per_min"] = double(contextSwitches(session.appPid()) - switchesBefore) * 2.0;
    }
}

// The application's GUI-thread probe (TAVOLINAI_GUI_GAP_PROBE: a 10 ms timer) asked with SIGUSR1 for the
// longest time between two of its ticks since it last told; -1 when it did not tell.
qint64 longestGuiGap(QProcess& app, QByteArray& output)
{
    const qsizetype seen = output.size();
    ::kill(pid_t(app.processId()), SIGUSR1);
    static const QRegularExpression line(QStringLiteral("GUI thread: longest gap (\\d+) ms"));
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output.mid(seen)));
        if (match.hasMatch())
            return match.captured(1).toLongLong();
        app.waitForReadyRead(100);
        output += app.readAll();
    }
    return -1;
}

QString activeWindowXdotool(const QString& what)
{
    return DesktopDriver::xdotoolOutput({QStringLiteral("getactivewindow"), what});
}

QByteArray primarySelection()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
    xclip.waitForFinished(10000);
    return xclip.readAllStandardOutput();
}

// Polls (this is a measurement, not a test) until the condition holds; false after the timeout.
bool pollFor(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A fresh application and a fresh LibreOffice Writer with a document, its text selected, then the hotkey:
// from LibreOffice's start until the panel's look at the selection is over (it has grown to show it, fell
// back to copying, or stopped asking a busy LibreOffice again), the longest time the
// application's GUI thread did not turn (its activation handling and the panel's reads of a LibreOffice
// building its accessible objects fall in there). `selection_shown` tells which.
void panelOverLibreOfficeFirstLook(benchmark::State& state)
{
    sharedSession.reset();
    RunningApp editor;
    if (!editor.startEditor()) {
        state.SkipWithError("the desktop or mousepad did not come up");
        return;
    }
    DesktopDriver& driver = editor.driver();
    // A folder of its own: LibreOffice leaves a lock beside a document it did not close.
    const QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("tavolinai-bench-writer.txt"));
    QFile text(document);
    if (!folder.isValid() || !text.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("the document could not be written");
        return;
    }
    text.write("A sentence in a document LibreOffice has just opened.\n");
    text.close();
    qputenv("TAVOLINAI_GUI_GAP_PROBE", "1");
    for (auto _ : state) {
        writeSettings();
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(TAV_APP_BINARY), {});
        QByteArray output;
        QProcess writer;
        qint64 writerPid = 0;
        const auto stop = [&] {
            if (writerPid > 0)
                ::kill(pid_t(writerPid), SIGTERM);
            for (QProcess* process : {&writer, &app}) {
                process->terminate();
                if (!process->waitForFinished(10000))
                    process->kill();
                process->waitForFinished();
            }
            // Its window gone, so that the next one is new.
            if (writerPid > 0)
                pollFor([writerPid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(writerPid)); },
                        std::chrono::seconds(20));
        };
        if (!app.waitForStarted() || !editor.watch().waitForViewableWindowOf(app.processId(), std::chrono::seconds(20))
            || longestGuiGap(app, output) < 0) {
            stop();
            state.SkipWithError("the application or its probe did not come up");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral("libreoffice"),
                     {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"), document});
        if (!pollFor(
                [] { return activeWindowXdotool(QStringLiteral("getwindowname")).contains("tavolinai-bench-writer"); },
                std::chrono::seconds(120))) {
            stop();
            state.SkipWithError("LibreOffice did not show the document");
            return;
        }
        writerPid = driver.activeWindowPid();
        // Its text selected (it then holds PRIMARY): a key sent while it still sets up its window is lost.
        bool selected = false;
        for (int attempt = 0; attempt < 30 && !selected; ++attempt) {
            driver.chord({controlKey, aKey});
            selected = pollFor([] { return primarySelection().contains("LibreOffice has just opened"); },
                               std::chrono::seconds(2));
        }
        if (!selected) {
            stop();
            state.SkipWithError("LibreOffice did not select its text");
            return;
        }
        driver.chord({controlKey, altKey, returnKey});
        bool grew = false;
        const bool panelUp = editor.waitForActivePid(app.processId(), std::chrono::seconds(60));
        // The look is over when the panel grows, when it falls back to copying, or, for an empty answer, once
        // the application has stopped asking a busy LibreOffice again (15 s).
        pollFor(
            [&] {
                output += app.readAll();
                grew = activeWindowXdotool(QStringLiteral("getwindowgeometry")).contains(QStringLiteral("x650"));
                return grew || output.contains("AppleScript: COPY result");
            },
            std::chrono::seconds(20));
        const qint64 longest = longestGuiGap(app, output);
        stop();
        if (!panelUp || longest < 0) {
            state.SkipWithError("the panel did not show over LibreOffice");
            return;
        }
        state.counters["longest_gui_gap_ms"] = double(longest);
        state.counters["selection_shown"] = grew ? 1 : 0;
    }
}

} // namespace

// Each repetition is one press, or one start.
BENCHMARK(hotkeyToPanel)->Arg(1)->Arg(0)->ArgName("selection")->Apply(timedEvents<30>);
BENCHMARK(startToHotkeyGrabbed)->Apply(timedEvents<10>);
BENCHMARK(startToTrayIcon)->Apply(timedEvents<10>);
BENCHMARK(idle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(panelOverLibreOfficeFirstLook)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& values) {
                            return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
                        })
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv, [] { sharedSession.reset(); });
}
