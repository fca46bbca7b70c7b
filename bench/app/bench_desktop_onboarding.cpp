// Resident memory after the onboarding flow, walked through by keyboard as a new user walks it (Return
// presses each page's button, the video page played for a while), against a start without the flow;
// both read the same time after the application is ready. Runs inside tests/support/headless-desktop.sh
// --tray (the accessibility bus is on there, so the flow passes over the Accessibility page).

#include "RunningApp.h"
#include "support/BenchmarkMain.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace DesktopBench;

namespace {

// After start, or after the flow: long enough for what the flow let go of to be gone.
constexpr unsigned long settleSeconds = 20;

// How long each page is read before Return: welcome, experimental features (its video), hotkey, the three
// key pages.
constexpr unsigned long pageSeconds[] = {2, 8, 2, 1, 1, 1};

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

void memoryAfterOnboarding(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 without = -1;
        {
            RunningApp plain;
            if (!plain.start()) {
                state.SkipWithError("the desktop, mousepad or the application did not come up");
                return;
            }
            QThread::sleep(settleSeconds);
            without = rssKiB(plain.appPid());
        }
        RunningApp session;
        if (!session.start({}, false) || !session.waitForActivePid(session.appPid())) {
            state.SkipWithError("the onboarding window did not come up in front");
            return;
        }
        qint64 during = 0;
        for (const unsigned long seconds : pageSeconds) {
            QThread::sleep(seconds);
            during = std::max(during, rssKiB(session.appPid()));
            session.driver().chord({returnKey});
        }
        // The window goes once the last page has stored the completion.
        if (!session.waitForActivePidOtherThan(session.appPid(), std::chrono::seconds(20))) {
            state.SkipWithError("the onboarding window did not go away");
            return;
        }
        QThread::sleep(settleSeconds);
        const qint64 after = rssKiB(session.appPid());
        state.counters["without_onboarding_MiB"] = mib(without);
        state.counters["during_flow_MiB"] = mib(during);
        state.counters["after_flow_MiB"] = mib(after);
        state.counters["added_MiB"] = mib(after - without);
    }
}

} // namespace

BENCHMARK(memoryAfterOnboarding)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
