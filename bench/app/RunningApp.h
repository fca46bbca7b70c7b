#pragma once

// The built application in the headless desktop (tests/support/headless-desktop.sh --tray), with
// mousepad focused: keys go through the tests' DesktopDriver, and the windows are watched through xcb.

#include "XEventWatch.h"
#include "support/DesktopDriver.h"

#include <QByteArray>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace DesktopBench {

using Clock = std::chrono::steady_clock;

// Keycodes of Xvfb's default (evdev) keymap.
constexpr int controlKey = 37;
constexpr int altKey = 64;
constexpr int returnKey = 36;
constexpr int aKey = 38;
constexpr int rightKey = 114;

// Writes the settings file the application reads at start: onboarding done (unless told otherwise), plus
// extra JSON members.
void writeSettings(const QByteArray& extraMembers = {}, bool onboardingDone = true);

// The resident memory of a process, in KiB; -1 when it cannot be read.
qint64 rssKiB(qint64 pid);

// mousepad with a line of text, then the application, each ready.
class RunningApp
{
public:
    RunningApp() = default;
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Ready once a window of the application shows: the tray icon, or the onboarding window first.
    bool start(const QByteArray& extraSettings = {}, bool onboardingDone = true);
    // mousepad alone, frontmost.
    bool startEditor();
    qint64 appPid() const { return m_app.processId(); }
    qint64 editorPid() const { return m_editor.processId(); }
    DesktopDriver& driver() { return m_driver; }
    XEventWatch& watch() { return m_watch; }
    // Waits until the active window belongs to pid, or no longer does.
    bool waitForActivePid(qint64 pid, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForActivePidOtherThan(qint64 pid, std::chrono::milliseconds timeout);

private:
    DesktopDriver m_driver;
    XEventWatch m_watch;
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
