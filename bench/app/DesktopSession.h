#pragma once

// The built application in the headless desktop (tests/support/headless-desktop.sh --tray), with
// mousepad focused: X is driven through XTest and watched through xcb on a connection of our own.

#include <QByteArray>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>
#include <xcb/xcb.h>

namespace DesktopBench {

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
    X();
    ~X();
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const char* name);
    quint32 property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    qint64 pidOf(xcb_window_t window) { return property(window, m_pid, XCB_ATOM_CARDINAL); }
    xcb_window_t activeWindow() { return property(m_root, m_activeWindow, XCB_ATOM_WINDOW); }
    qint64 activePid() { return pidOf(activeWindow()); }

    void key(xcb_keycode_t code, bool press);
    void chord(std::initializer_list<xcb_keycode_t> keys);
    void flush() { xcb_flush(m_connection); }

    // Hands every event of the root's property changes and of its children's structure to handle until it
    // returns true; false when that has not happened within timeout.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& handle, std::chrono::milliseconds timeout);
    // Waits until the active window belongs to pid.
    bool waitForActivePid(qint64 pid, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits until some window carrying _NET_WM_PID = pid is viewable, through the structure events of
    // each window created since this connection was opened, without polling the server.
    bool waitForViewableWindowOf(qint64 pid, std::chrono::milliseconds timeout);

private:
    bool isViewable(xcb_window_t window);
    bool hasViewableWindowOf(xcb_window_t window, qint64 pid, int depth);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_pid = 0;
};

// Writes the settings file the application reads at start: onboarding done (unless told otherwise), plus
// extra JSON members.
void writeSettings(const QByteArray& extraMembers = {}, bool onboardingDone = true);

// The resident memory of a process, in KiB; -1 when it cannot be read.
qint64 rssKiB(qint64 pid);

// mousepad with a line of text, then the application, each ready.
class Session
{
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Ready once a window of the application shows: the tray icon, or the onboarding window first.
    bool start(const QByteArray& extraSettings = {}, bool onboardingDone = true);
    // mousepad alone, frontmost.
    bool startEditor();
    qint64 appPid() const { return m_app.processId(); }
    qint64 editorPid() const { return m_editor.processId(); }
    X& x() { return m_x; }

private:
    X m_x;
    QProcess m_editor;
    QProcess m_app;
};

// Median and p95 of the repetitions, as the figures are given.
double percentile95(const std::vector<double>& values);

// Each repetition times one event by hand; the repetitions are reported as mean, median, spread and p95,
// in milliseconds.
template <int Repetitions>
void timedEvents(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", percentile95)
        ->Unit(benchmark::kMillisecond);
}

} // namespace DesktopBench
