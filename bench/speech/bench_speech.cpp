// Read aloud and dictation on the real engines: how soon speech is heard and silenced, how long the dictation
// model takes to load and how fast it decodes, and what memory each engine adds. The speaker is the private
// PulseAudio of tests/support/fake-audio.sh (scripts/run-benchmarks.sh starts it); its monitor is recorded
// with parec, whose own few milliseconds of latency are included in the times.

#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxDecoder.h"
#include "platform/linux/speech/PocketsphinxRecognition.h"
#include "support/BenchmarkMain.h"
#include "support/SpeakerRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kSpeakerRate = SpeakerRecording::kRate;
const QString kSentence = QStringLiteral("Here is a one-sentence answer, read aloud on this machine.");
const QString kSpeech = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

double residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// The speaker's recording, once it has delivered its first samples.
class Speaker : public SpeakerRecording
{
public:
    Speaker()
    {
        m_ready = isRecording() && spinUntil([this] { return samples() > 0; }, 5000);
    }

    bool isReady() const { return m_ready; }
    bool soundsAfter(qsizetype from) const { return endOfSound(from) > from; }
    // Waits until the speaker has been silent for a while.
    bool waitForSilence()
    {
        const qsizetype window = kSpeakerRate / 5;
        return spinUntil([this, window] { return samples() > window && !soundsAfter(samples() - window); });
    }

private:
    bool m_ready = false;
};

Speaker& speaker()
{
    static Speaker instance;
    return instance;
}

SpeechUtterance sentence()
{
    return SpeechUtterance{kSentence, SpeechSynthesisVoice{QStringLiteral("en-US"), {}}, 0.5f};
}

std::shared_ptr<PocketsphinxRecognition> recognitionOfTheSample(qsizetype* samples)
{
    QFile file(kSpeech);
    file.open(QIODevice::ReadOnly);
    const QByteArray raw = file.readAll();
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->setShouldReportPartialResults(true);
    const qsizetype count = raw.size() / 2;
    for (qsizetype at = 0; at < count; at += 1024) {
        SpeechAudioBuffer buffer;
        buffer.samples.resize(qMin<qsizetype>(1024, count - at));
        std::memcpy(buffer.samples.data(), raw.constData() + at * 2, size_t(buffer.samples.size()) * 2);
        request->appendAudioPCMBuffer(buffer);
    }
    request->endAudio();
    *samples = count;
    return std::make_shared<PocketsphinxRecognition>(request, [](const auto&, const auto&) {});
}

// First, before anything loads: what each engine adds to the process while idle, in use and after.
void BM_SpeechEngineMemory(benchmark::State& state)
{
    if (!speaker().isReady())
        return state.SkipWithError("no sound server (run through scripts/run-benchmarks.sh)");
    for (auto _ : state) {
        const double start = residentKilobytes();
        auto synthesizer = std::make_unique<EspeakSpeechSynthesizer>();
        state.counters["espeak_idle_kB"] = residentKilobytes() - start;
        const qsizetype mark = speaker().samples();
        QElapsedTimer firstUse;
        firstUse.start();
        synthesizer->speakUtterance(sentence());
        spinUntil([mark] { return speaker().soundsAfter(mark); });
        state.counters["first_tap_to_sound_ms"] = double(firstUse.nsecsElapsed()) / 1e6;
        state.counters["espeak_in_use_kB"] = residentKilobytes() - start;
        spinUntil([&synthesizer] { return !synthesizer->isSpeaking(); });
        state.counters["espeak_after_kB"] = residentKilobytes() - start;

        const double beforeDictation = residentKilobytes();
        PocketsphinxDecoder decoder(PocketsphinxDecoder::Model::packaged());
        state.counters["sphinx_idle_kB"] = residentKilobytes() - beforeDictation;
        decoder.load();
        qsizetype samples = 0;
        decoder.process(recognitionOfTheSample(&samples));
        state.counters["sphinx_in_use_kB"] = residentKilobytes() - beforeDictation;
        // The model stays loaded for the next dictation.
        QCoreApplication::processEvents();
        state.counters["sphinx_after_kB"] = residentKilobytes() - beforeDictation;
    }
}
BENCHMARK(BM_SpeechEngineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Tap to the first sample on the speaker, for a one-sentence answer; the goal is 100 ms or less.
void BM_TapToFirstSample(benchmark::State& state)
{
    if (!speaker().isReady())
        return state.SkipWithError("no sound server (run through scripts/run-benchmarks.sh)");
    EspeakSpeechSynthesizer synthesizer;
    for (auto _ : state) {
        speaker().waitForSilence();
        const qsizetype mark = speaker().samples();
        QElapsedTimer timer;
        timer.start();
        synthesizer.speakUtterance(sentence());
        if (!spinUntil([mark] { return speaker().soundsAfter(mark); }))
            return state.SkipWithError("nothing was heard");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        synthesizer.stopSpeakingAtImmediateBoundary();
    }
}
BENCHMARK(BM_TapToFirstSample)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Tap to stop, mid-sentence, to the last sample on the speaker; the goal is 50 ms or less.
void BM_StopToSilence(benchmark::State& state)
{
    if (!speaker().isReady())
        return state.SkipWithError("no sound server (run through scripts/run-benchmarks.sh)");
    EspeakSpeechSynthesizer synthesizer;
    for (auto _ : state) {
        speaker().waitForSilence();
        const qsizetype start = speaker().samples();
        synthesizer.speakUtterance(sentence());
        spinUntil([start] { return speaker().soundsAfter(start) && speaker().samples() > start + kSpeakerRate / 2; });
        const qsizetype stoppedAt = speaker().samples();
        synthesizer.stopSpeakingAtImmediateBoundary();
        spinUntil([stoppedAt] { return speaker().samples() > stoppedAt + kSpeakerRate / 2; });
        state.SetIterationTime(double(speaker().endOfSound(stoppedAt) - stoppedAt) / kSpeakerRate);
    }
}
BENCHMARK(BM_StopToSilence)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loading the US English model, as the first dictation does on the decoder thread.
void BM_DictationModelLoad(benchmark::State& state)
{
    for (auto _ : state) {
        PocketsphinxDecoder decoder(PocketsphinxDecoder::Model::packaged());
        if (!decoder.load())
            return state.SkipWithError("the model is not installed");
    }
}
BENCHMARK(BM_DictationModelLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

// Decoding 2.8 s of speech with partial results; real_time_factor is decoding time over audio time.
void BM_DictationDecoding(benchmark::State& state)
{
    PocketsphinxDecoder decoder(PocketsphinxDecoder::Model::packaged());
    if (!decoder.load())
        return state.SkipWithError("the model is not installed");
    double audioSeconds = 0;
    double decodingSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qsizetype samples = 0;
        const std::shared_ptr<PocketsphinxRecognition> recognition = recognitionOfTheSample(&samples);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        decoder.process(recognition);
        decodingSeconds += double(timer.nsecsElapsed()) / 1e9;
        audioSeconds += double(samples) / 16000.0;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["real_time_factor"] = decodingSeconds / audioSeconds;
}
BENCHMARK(BM_DictationDecoding)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
