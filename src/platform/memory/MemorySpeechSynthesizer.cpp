#include "platform/memory/MemorySpeechSynthesizer.h"

std::optional<SpeechSynthesisVoice> MemorySpeechSynthesizer::voiceWithLanguage(const QString& language)
{
    if (!m_languages.contains(language))
        return std::nullopt;
    return SpeechSynthesisVoice{language, QStringLiteral("Test voice")};
}

void MemorySpeechSynthesizer::speakUtterance(const SpeechUtterance& utterance)
{
    m_utterances.append(utterance);
    ++m_queued;
}

void MemorySpeechSynthesizer::stopSpeakingAtImmediateBoundary()
{
    ++m_stops;
    m_queued = 0;
}

void MemorySpeechSynthesizer::failSpeaking(const QString& description)
{
    m_queued = 0;
    Q_EMIT speakingFailed(description);
}

void MemorySpeechSynthesizer::finishSpeaking()
{
    if (m_queued == 0)
        return;
    m_queued = 0;
    Q_EMIT didFinishSpeechUtterance();
}
