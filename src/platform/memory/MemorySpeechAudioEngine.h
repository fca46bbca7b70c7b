#pragma once

#include "platform/SpeechAudioEngine.h"
#include "platform/SpeechAudioTap.h"

#include <atomic>
#include <optional>

// A microphone fed by the test: capture() runs the tap's block as the capture thread would.
class MemorySpeechAudioEngine : public SpeechAudioEngine
{
    Q_OBJECT

public:
    using SpeechAudioEngine::SpeechAudioEngine;

    // The next starts fail with this description (none: they succeed).
    void setStartError(const std::optional<QString>& description) { m_startError = description; }
    bool isRunning() const { return m_running; }
    // Taps refused because one was installed already.
    int refusedTaps() const { return m_refusedTaps; }
    int installedTaps() const { return m_installedTaps; }
    // Hands one buffer of 1024 frames (or what the tap asked for) to the tap, if there is one.
    void capture(qint16 sample = 100);

    SpeechAudioFormat inputFormat() const override { return {}; }
    bool installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block) override;
    void removeTap() override;
    bool hasTap() const override;
    void prepare() override { }
    void start() override;
    void stop() override { m_running = false; }

private:
    SpeechAudioTap m_tap;
    std::optional<QString> m_startError;
    std::atomic<bool> m_running = false;
    int m_refusedTaps = 0;
    int m_installedTaps = 0;
};
