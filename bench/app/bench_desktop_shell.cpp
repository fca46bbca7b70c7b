// The application as a user meets it, mousepad focused: hotkey release -> prompt panel holding the
// keyboard (with and without a selection), start -> tray icon embedded, idle memory and CPU.
// Runs inside tests/support/headless-desktop.sh --tray; X is driven and watched through xcb (XTest).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Keycodes of Xvfb's default (evdev) keymap.
constexpr xcb_keycode_t controlKey = 37;
constexpr xcb_keycode_t altKey = 64;
constexpr xcb_keycode_t returnKey = 36;
constexpr xcb_keycode_t aKey = 38;
constexpr xcb_keycode_t rightKey = 114;

class X
{
public:
    X()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_pid = atom("_NET_WM_PID");
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~X() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    quint32 property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1), nullptr);
        quint32 value = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const quint32*>(xcb_get_property_value(reply));
        free(reply);
        return value;
    }

    qint64 activePid() { return property(activeWindow(), m_pid, XCB_ATOM_CARDINAL); }
    xcb_window_t activeWindow() { return property(m_root, m_activeWindow, XCB_ATOM_WINDOW); }

    void key(xcb_keycode_t code, bool press)
    {
        xcb_test_fake_input(
            m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void flush() { xcb_flush(m_connection); }

    // Waits for property changes on the root until the active window belongs to pid.
    bool waitForActivePid(qint64 pid, int timeoutMs = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (activePid() != pid) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(left.count()));
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                free(event);
        }
        return true;
    }

    // Whether some window of the tree carries _NET_WM_PID = pid and is mapped.
    bool hasMappedWindowOf(qint64 pid) { return search(m_root, pid, 0); }

private:
    bool search(xcb_window_t window, qint64 pid, int depth)
    {
        if (depth > 6)
            return false;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            if (property(children[i], m_pid, XCB_ATOM_CARDINAL) == pid) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
                found = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attributes);
            }
            if (!found)
                found = search(children[i], pid, depth + 1);
        }
        free(tree);
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_pid = 0;
};

void writeSettings()
{
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TavolinAI");
    QDir().mkpath(directory);
    QFile file(directory + QStringLiteral("/settings.json"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(R"({"hasOnboardingFlowCompletedOnce": true, "autoCompleteEnabled": false})");
}

// mousepad with a line of text, then the application, each ready.
struct Session
{
    X x;
    QProcess editor;
    QProcess app;

    bool start()
    {
        writeSettings();
        const QString path = QDir::temp().filePath(QStringLiteral("tavolinai-bench.txt"));
        QFile text(path);
        text.open(QIODevice::WriteOnly | QIODevice::Truncate);
        text.write("A line of text to select for the prompt panel.");
        text.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        editor.setProcessEnvironment(environment);
        editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), path});
        if (!editor.waitForStarted() || !x.waitForActivePid(editor.processId(), 20000))
            return false;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TAV_APP_BINARY), {});
        if (!app.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!x.hasMappedWindowOf(app.processId())) {
            if (clock.elapsed() > 20000)
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    ~Session()
    {
        for (QProcess* process : {&app, &editor}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished();
        }
    }

    void chord(std::initializer_list<xcb_keycode_t> keys)
    {
        for (xcb_keycode_t key : keys)
            x.key(key, true);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            x.key(*it, false);
        x.flush();
    }
};

// One session serves every repetition of the hotkey measurement.
std::unique_ptr<Session> sharedSession;

void hotkeyToPanel(benchmark::State& state)
{
    const bool withSelection = state.range(0) != 0;
    if (!sharedSession) {
        sharedSession = std::make_unique<Session>();
        if (!sharedSession->start()) {
            state.SkipWithError("the desktop, mousepad or the application did not come up");
            return;
        }
    }
    Session& session = *sharedSession;
    for (auto _ : state) {
        session.chord(withSelection ? std::initializer_list<xcb_keycode_t>{controlKey, aKey}
                                    : std::initializer_list<xcb_keycode_t>{rightKey});
        session.x.key(controlKey, true);
        session.x.key(altKey, true);
        session.x.key(returnKey, true);
        session.x.flush();
        const auto released = Clock::now();
        session.x.key(returnKey, false);
        session.x.key(altKey, false);
        session.x.key(controlKey, false);
        session.x.flush();
        if (!session.x.waitForActivePid(session.app.processId())) {
            state.SkipWithError("the panel did not take the keyboard");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - released).count());
        // Close it again: the editor is frontmost for the next press.
        session.chord({controlKey, altKey, returnKey});
        if (!session.x.waitForActivePid(session.editor.processId())) {
            state.SkipWithError("the panel did not close");
            return;
        }
    }
}

void startToTrayIcon(benchmark::State& state)
{
    // One copy per display: the hotkey session's copy goes first.
    sharedSession.reset();
    for (auto _ : state) {
        X x;
        QProcess app;
        writeSettings();
        const auto started = Clock::now();
        app.start(QStringLiteral(TAV_APP_BINARY), {});
        app.waitForStarted();
        while (!x.hasMappedWindowOf(app.processId())) {
            if (Clock::now() - started > std::chrono::seconds(20)) {
                state.SkipWithError("no tray icon");
                return;
            }
            QThread::usleep(200);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        app.terminate();
        app.waitForFinished(5000);
    }
}

qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    stat.open(QIODevice::ReadOnly);
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the command.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

void idle(benchmark::State& state)
{
    sharedSession.reset();
    for (auto _ : state) {
        Session session;
        if (!session.start()) {
            state.SkipWithError("the desktop, mousepad or the application did not come up");
            return;
        }
        QThread::sleep(60);
        const qint64 rss = rssKiB(session.app.processId());
        const qint64 before = cpuTicks(session.app.processId());
        QThread::sleep(30);
        state.counters["idle_rss_MiB"] = double(rss) / 1024.0;
        state.counters["cpu_ticks_30s"] = double(cpuTicks(session.app.processId()) - before);
    }
}

} // namespace

// Each repetition is one press: median and p95 over 30 presses.
BENCHMARK(hotkeyToPanel)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("selection")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95",
                        [](const std::vector<double>& v) {
                            std::vector<double> sorted = v;
                            std::sort(sorted.begin(), sorted.end());
                            return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
                        })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(startToTrayIcon)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(idle)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sharedSession.reset();
    benchmark::Shutdown();
    return 0;
}
