#pragma once

#include <QPointer>
#include <QString>

class SpeechSynthesizer;

// Read-aloud through the platform's one synthesizer. One process-wide instance.
class TextToSpeech
{
public:
    enum class SpeechError
    {
        emptyInputString,
        voiceNotAvailable,
    };

    static TextToSpeech& shared();

    // Speaks the whole text in US English at the default rate; failures are only logged, also those the
    // synthesizer finds after taking the text (no audio output device).
    void speak(const QString& text);

    // The platform's synthesizer; it loads its engine the first time it speaks.
    SpeechSynthesizer& synthesizer() const;

private:
    TextToSpeech() = default;
    void observeFailures(SpeechSynthesizer& synthesizer);

    QPointer<SpeechSynthesizer> m_observed;
};

// The case name, as the log prints it.
QString toString(TextToSpeech::SpeechError error);
