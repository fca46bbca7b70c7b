#pragma once

#include "platform/SpeechAudioEngine.h"

#include <QMutex>
#include <functional>

// The one tap a microphone's bus takes, shared by the engine (GUI thread) and the capture (capture thread).
// The block only runs inside use(): once remove() has returned, it does not run again.
class SpeechAudioTap
{
public:
    // False while a tap is installed.
    bool install(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block);
    void remove();
    bool isInstalled() const;

    // Hands the installed block, with the buffer size and format it asked for, to feed; false without a tap.
    using Feed = std::function<void(const SpeechAudioTapBlock& block, int bufferSize, const SpeechAudioFormat& format)>;
    bool use(const Feed& feed) const;

private:
    mutable QMutex m_mutex;
    SpeechAudioTapBlock m_block;
    int m_bufferSize = 0;
    SpeechAudioFormat m_format;
};
