// The application as a user meets it, mousepad focused: hotkey release -> prompt panel holding the
// keyboard (with and without a selection), start -> hotkey grabbed, start -> tray icon embedded, idle
// memory and CPU. Runs inside tests/support/headless-desktop.sh --tray.

#include "RunningApp.h"
#include "support/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <benchmark/benchmark.h>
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

} // namespace

// Each repetition is one press, or one start.
BENCHMARK(hotkeyToPanel)->Arg(1)->Arg(0)->ArgName("selection")->Apply(timedEvents<30>);
BENCHMARK(startToHotkeyGrabbed)->Apply(timedEvents<10>);
BENCHMARK(startToTrayIcon)->Apply(timedEvents<10>);
BENCHMARK(idle)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv, [] { sharedSession.reset(); });
}
