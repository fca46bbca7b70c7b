// Caret move -> overlay moved, in mousepad: each Return moves the caret a line down, and the shortcut
// reminder follows it there. The caret's move is the first text or caret event mousepad sends on the
// accessibility bus after the key (the application hears the same events); the overlay has moved when
// the X server reports its window at a new place while it is shown. Runs inside
// tests/support/headless-desktop.sh --tray.

#include "RunningApp.h"
#include "support/BenchmarkMain.h"

#include <QCoreApplication>
#include <QHash>
#include <QPoint>
#include <atomic>
#include <atspi/atspi.h>
#include <benchmark/benchmark.h>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace DesktopBench;

namespace {

// The times at which one process sent text or caret events, heard on a thread of its own.
class TextEvents
{
public:
    explicit TextEvents(qint64 pid)
        : m_pid(pid)
    {
        std::promise<bool> registered;
        std::future<bool> ready = registered.get_future();
        m_thread = std::thread([this, &registered] { run(registered); });
        m_listening = ready.get();
    }

    ~TextEvents()
    {
        while (!m_loop.load())
            std::this_thread::yield();
        g_main_loop_quit(m_loop.load());
        m_thread.join();
    }

    bool isListening() const { return m_listening; }

    std::optional<Clock::time_point> firstSince(Clock::time_point since)
    {
        const std::lock_guard lock(m_mutex);
        for (const Clock::time_point time : m_times) {
            if (time >= since)
                return time;
        }
        return std::nullopt;
    }

private:
    void run(std::promise<bool>& registered)
    {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        bool ok = atspi_init() <= 1;
        atspi_set_main_context(context);
        AtspiEventListener* listener = atspi_event_listener_new(&TextEvents::received, this, nullptr);
        for (const char* type : {"object:text-changed", "object:text-caret-moved"})
            ok = ok && atspi_event_listener_register(listener, type, nullptr);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        m_loop.store(loop);
        registered.set_value(ok);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
        g_object_unref(listener);
        atspi_exit();
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void received(AtspiEvent* event, void* self)
    {
        const Clock::time_point now = Clock::now();
        auto* events = static_cast<TextEvents*>(self);
        if (event->source && atspi_accessible_get_process_id(event->source, nullptr) == events->m_pid) {
            const std::lock_guard lock(events->m_mutex);
            events->m_times.push_back(now);
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    const qint64 m_pid;
    std::thread m_thread;
    std::atomic<GMainLoop*> m_loop{nullptr};
    bool m_listening = false;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
};

// Follows this process's override-redirect windows (the overlays) through the root's structure events.
class Overlays
{
public:
    Overlays(XEventWatch& watch, qint64 pid)
        : m_watch(watch)
        , m_pid(pid)
    { }

    // Waits until one of them is shown at a place other than where it was last seen.
    bool waitForMove(std::chrono::milliseconds timeout)
    {
        return m_watch.waitForEvent([this](const xcb_generic_event_t& event) { return isMove(event); }, timeout);
    }

private:
    struct Window
    {
        bool ours = false;
        bool mapped = false;
        std::optional<QPoint> place;
    };

    Window& window(xcb_window_t id)
    {
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            it = m_windows.insert(id, Window{m_watch.pidOf(id) == m_pid, false, std::nullopt});
        return *it;
    }

    bool isMove(const xcb_generic_event_t& event)
    {
        switch (event.response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (map.override_redirect)
                window(map.window).mapped = true;
            return false;
        }
        case XCB_UNMAP_NOTIFY:
            window(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window).mapped = false;
            return false;
        case XCB_CONFIGURE_NOTIFY: {
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (!configure.override_redirect)
                return false;
            Window& overlay = window(configure.window);
            const QPoint place(configure.x, configure.y);
            if (!overlay.ours || overlay.place == place)
                return false;
            overlay.place = place;
            return overlay.mapped;
        }
        default:
            return false;
        }
    }

    XEventWatch& m_watch;
    const qint64 m_pid;
    QHash<xcb_window_t, Window> m_windows;
};

// Room for every line the presses add: the editor's window as tall as the screen.
bool enlargeActiveWindow(DesktopDriver& driver)
{
    return driver.resize(driver.activeWindow(), 1200, 1000);
}

// mousepad, the application with the reminder on, and both watchers; the overlay shown once already.
struct Desktop
{
    RunningApp session;
    std::unique_ptr<TextEvents> caret;
    std::unique_ptr<Overlays> overlays;

    // Why it cannot be measured, if it cannot.
    const char* start()
    {
        if (!session.start(R"("shortcutReminderEnabled": true)"))
            return "the desktop, mousepad or the application did not come up";
        if (!enlargeActiveWindow(session.driver()))
            return "the editor's window went away";
        caret = std::make_unique<TextEvents>(session.editorPid());
        if (!caret->isListening())
            return "the accessibility bus is not there";
        overlays = std::make_unique<Overlays>(session.watch(), session.appPid());
        for (int warmUp = 0; warmUp < 2; ++warmUp) {
            session.driver().chord({returnKey});
            if (!overlays->waitForMove(std::chrono::seconds(5)))
                return "the reminder did not follow the caret";
        }
        return nullptr;
    }
};

std::unique_ptr<Desktop> desktop;

void caretToOverlay(benchmark::State& state)
{
    if (!desktop) {
        desktop = std::make_unique<Desktop>();
        if (const char* failure = desktop->start()) {
            state.SkipWithError(failure);
            return;
        }
    }
    DesktopDriver& driver = desktop->session.driver();
    for (auto _ : state) {
        const Clock::time_point pressed = Clock::now();
        driver.chord({returnKey});
        if (!desktop->overlays->waitForMove(std::chrono::seconds(5))) {
            state.SkipWithError("the reminder did not follow the caret");
            return;
        }
        const Clock::time_point moved = Clock::now();
        const std::optional<Clock::time_point> caretMoved = desktop->caret->firstSince(pressed);
        if (!caretMoved) {
            state.SkipWithError("mousepad sent no caret event");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(moved - *caretMoved).count());
        state.counters["key_to_overlay_ms"] = std::chrono::duration<double, std::milli>(moved - pressed).count();
    }
}

} // namespace

// Each repetition is one caret move: median and p95 over 30 moves.
BENCHMARK(caretToOverlay)->Apply(timedEvents<30>);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv, [] { desktop.reset(); });
}
