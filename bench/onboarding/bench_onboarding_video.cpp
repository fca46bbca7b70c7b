// An onboarding video page coming on screen: the view shown -> its first video frame, with a player made
// with the page (as the flow makes it) through Qt Multimedia's GStreamer backend.
#include "onboarding/OnboardingAccessibilityView.h"
#include "onboarding/OnboardingExperimentalFeaturesView.h"
#include "onboarding/VideoPlayerView.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

void pageShownToFirstFrame(benchmark::State& state, const QString& video)
{
    for (auto _ : state) {
        std::unique_ptr<QMediaPlayer> player(VideoPlayerView::loopingPlayer(video, nullptr));
        VideoPlayerView view(player.get());
        view.resize(500, 300);
        QEventLoop loop;
        bool framed = false;
        QObject::connect(view.videoSink(), &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
            framed = frame.isValid();
            if (framed)
                loop.quit();
        });
        QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        const auto shown = std::chrono::steady_clock::now();
        view.show();
        loop.exec();
        if (!framed) {
            state.SkipWithError("no video frame (is gstreamer1.0-plugins-good installed?)");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count());
        player->stop();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The first repetition of the first page also loads the media backend.
    for (const auto& [page, video] :
         {std::pair{"experimentalFeaturesPage", OnboardingExperimentalFeaturesView::videoName()},
          std::pair{"accessibilityPage", OnboardingAccessibilityView::videoName()}}) {
        benchmark::RegisterBenchmark(page, pageShownToFirstFrame, video)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("max",
                                [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
            ->Unit(benchmark::kMillisecond);
    }
    return runBenchmarks(argc, argv);
}
