#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QList>
#include <QStringList>

// A synthesizer that speaks nothing aloud: it keeps what it was given, and a test says when speech ends.
class MemorySpeechSynthesizer : public SpeechSynthesizer
{
    Q_OBJECT

public:
    using SpeechSynthesizer::SpeechSynthesizer;

    // The languages with a voice; "en-US" unless a test says otherwise.
    void setVoiceLanguages(const QStringList& languages) { m_languages = languages; }
    // Every utterance handed over, in order.
    QList<SpeechUtterance> utterances() const { return m_utterances; }
    int stops() const { return m_stops; }
    // The queued utterances have been spoken to their end.
    void finishSpeaking();
    // Speech cannot be heard after all, as when there is no audio output device.
    void failSpeaking(const QString& description);

    std::optional<SpeechSynthesisVoice> voiceWithLanguage(const QString& language) override;
    void speakUtterance(const SpeechUtterance& utterance) override;
    bool isSpeaking() const override { return m_queued > 0; }
    void stopSpeakingAtImmediateBoundary() override;

private:
    QStringList m_languages{QStringLiteral("en-US")};
    QList<SpeechUtterance> m_utterances;
    int m_queued = 0;
    int m_stops = 0;
};
