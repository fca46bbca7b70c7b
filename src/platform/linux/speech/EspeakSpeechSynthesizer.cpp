#include "platform/linux/speech/EspeakSpeechSynthesizer.h"

#include "platform/linux/speech/EspeakEngine.h"
#include "platform/linux/speech/EspeakSynthesis.h"
#include "platform/linux/speech/QtAudioPcmQueue.h"
#include "platform/linux/speech/QtAudioPlayback.h"
#include "platform/linux/speech/QtAudioThread.h"

#include <cmath>
#include <espeak-ng/speak_lib.h>

namespace {

// Synthesis runs far ahead of playback; this much waits at most (about 20 s at 22 050 Hz).
constexpr qsizetype kQueueCapacityBytes = 1 << 20;

} // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(QObject* parent)
    : SpeechSynthesizer(parent)
{ }

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer()
{
    // A synthesis waiting for room in the queue lets go; the workers end with their threads.
    if (m_queue)
        m_queue->cancelUpTo(m_lastUtterance);
}

int EspeakSpeechSynthesizer::wordsPerMinute(float rate)
{
    const int words = int(std::lround(espeakRATE_NORMAL * double(rate) / 0.5));
    return qBound(espeakRATE_MINIMUM, words, espeakRATE_MAXIMUM);
}

std::optional<SpeechSynthesisVoice> EspeakSpeechSynthesizer::voiceWithLanguage(const QString& language)
{
    if (!EspeakEngine::load())
        return std::nullopt;
    const std::optional<QString> name = EspeakEngine::voiceName(language);
    if (!name)
        return std::nullopt;
    return SpeechSynthesisVoice{language, *name};
}

void EspeakSpeechSynthesizer::startThreads()
{
    if (m_synthesisThread)
        return;
    m_queue = std::make_shared<QtAudioPcmQueue>(kQueueCapacityBytes);
    m_synthesisThread = std::make_unique<QtAudioThread>(QStringLiteral("espeak synthesis"));
    m_playbackThread = std::make_unique<QtAudioThread>(QStringLiteral("speech playback"));
    m_synthesis = m_synthesisThread->adopt(new EspeakSynthesis(m_queue));
    m_playback = m_playbackThread->adopt(new QtAudioPlayback(m_queue, EspeakEngine::sampleRate()));
    connect(m_playback, &QtAudioPlayback::finished, this, [this](quint64 utterance) {
        const bool wasSpeaking = isSpeaking();
        m_heardUpTo = qMax(m_heardUpTo, utterance);
        if (wasSpeaking && !isSpeaking())
            Q_EMIT didFinishSpeechUtterance();
    });
    connect(m_playback, &QtAudioPlayback::failed, this, [this](quint64 utterance, const QString& description) {
        m_queue->cancelUpTo(utterance);
        m_heardUpTo = qMax(m_heardUpTo, utterance);
        Q_EMIT speakingFailed(description);
    });
}

void EspeakSpeechSynthesizer::speakUtterance(const SpeechUtterance& utterance)
{
    const QString language = utterance.voice ? utterance.voice->language : QStringLiteral("en-US");
    if (!EspeakEngine::load() || !EspeakEngine::voiceName(language)) {
        // Reported after the caller has logged the hand-over, as a device failure would be.
        QMetaObject::invokeMethod(
            this,
            [this, language] { Q_EMIT speakingFailed(QStringLiteral("No espeak-ng voice for %1").arg(language)); },
            Qt::QueuedConnection);
        return;
    }
    startThreads();
    const quint64 number = ++m_lastUtterance;
    const int words = wordsPerMinute(utterance.rate);
    m_synthesisThread->post([synthesis = m_synthesis, number, text = utterance.speechString, language, words] {
        synthesis->synthesize(number, text, language, words);
    });
    m_playbackThread->post([playback = m_playback, number] { playback->play(number); });
}

void EspeakSpeechSynthesizer::stopSpeakingAtImmediateBoundary()
{
    if (!m_queue)
        return;
    m_queue->cancelUpTo(m_lastUtterance);
    m_heardUpTo = m_lastUtterance;
    m_playbackThread->post([playback = m_playback] { playback->stop(); });
}
