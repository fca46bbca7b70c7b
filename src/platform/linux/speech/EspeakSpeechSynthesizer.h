#pragma once

#include "platform/SpeechSynthesizer.h"

#include <memory>

class EspeakSynthesis;
class QtAudioPcmQueue;
class QtAudioPlayback;
class QtAudioThread;

// Speech output with libespeak-ng into a QAudioSink: synthesis on one thread, playback on another, so the GUI
// thread never waits for either. Nothing loads before the first voice lookup or utterance.
class EspeakSpeechSynthesizer : public SpeechSynthesizer
{
    Q_OBJECT

public:
    explicit EspeakSpeechSynthesizer(QObject* parent = nullptr);
    ~EspeakSpeechSynthesizer() override;

    std::optional<SpeechSynthesisVoice> voiceWithLanguage(const QString& language) override;
    void speakUtterance(const SpeechUtterance& utterance) override;
    bool isSpeaking() const override { return m_heardUpTo < m_lastUtterance; }
    void stopSpeakingAtImmediateBoundary() override;

    // Maps the platform's rate scale (0.5 the default) onto espeak-ng's words per minute.
    static int wordsPerMinute(float rate);

private:
    void startThreads();

    std::shared_ptr<QtAudioPcmQueue> m_queue;
    std::unique_ptr<QtAudioThread> m_synthesisThread;
    std::unique_ptr<QtAudioThread> m_playbackThread;
    EspeakSynthesis* m_synthesis = nullptr;
    QtAudioPlayback* m_playback = nullptr;
    quint64 m_lastUtterance = 0;
    quint64 m_heardUpTo = 0;
};
