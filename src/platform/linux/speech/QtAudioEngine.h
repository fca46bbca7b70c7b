#pragma once

#include "platform/SpeechAudioEngine.h"

#include <memory>

class QtAudioCapture;
class QtAudioThread;
class SpeechAudioTap;

// The microphone for dictation: 16 kHz mono captured by Qt Multimedia on an audio thread, so that opening the
// device never holds up the GUI thread.
class QtAudioEngine : public SpeechAudioEngine
{
    Q_OBJECT

public:
    explicit QtAudioEngine(std::shared_ptr<QtAudioThread> thread);
    ~QtAudioEngine() override;

    SpeechAudioFormat inputFormat() const override { return {16000, 1}; }
    bool installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block) override;
    void removeTap() override;
    bool hasTap() const override;
    void prepare() override { }
    void start() override;
    void stop() override;

private:
    const std::shared_ptr<QtAudioThread> m_thread;
    const std::shared_ptr<SpeechAudioTap> m_tap;
    QtAudioCapture* m_capture;
};
