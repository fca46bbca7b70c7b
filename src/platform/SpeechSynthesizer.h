#pragma once

#include <QObject>
#include <QString>
#include <optional>

// A voice of the synthesizer (the platform's AVSpeechSynthesisVoice).
struct SpeechSynthesisVoice
{
    // BCP 47 language code, as asked for ("en-US").
    QString language;
    QString name;
};

// What to speak and how (the platform's AVSpeechUtterance).
struct SpeechUtterance
{
    QString speechString;
    std::optional<SpeechSynthesisVoice> voice;
    // 0 (slowest) to 1 (fastest); 0.5 is the platform's default speaking rate.
    float rate = 0.5f;
};

// Text to speech on the user's machine (the platform's AVSpeechSynthesizer). Call on the GUI thread; no call
// waits for audio.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SpeechSynthesizer() override = default;

    // AVSpeechSynthesisVoice voiceWithLanguage: the voice for the language, or none.
    virtual std::optional<SpeechSynthesisVoice> voiceWithLanguage(const QString& language) = 0;

    // speakUtterance: queues the utterance behind any being spoken and returns at once.
    virtual void speakUtterance(const SpeechUtterance& utterance) = 0;

    // isSpeaking: an utterance is being spoken or waits in the queue.
    virtual bool isSpeaking() const = 0;

    // stopSpeakingAtBoundary with the immediate boundary: silence at once, mid-word; the queue is dropped.
    virtual void stopSpeakingAtImmediateBoundary() = 0;

Q_SIGNALS:
    // didFinishSpeechUtterance, for the last utterance queued: it has been heard to its end and nothing else
    // waits. Not sent after a stop.
    void didFinishSpeechUtterance();
    // An utterance handed over cannot be heard (no audio output device, for one); the queue is dropped.
    void speakingFailed(const QString& errorDescription);
};
