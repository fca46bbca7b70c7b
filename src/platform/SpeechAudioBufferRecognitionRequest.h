#pragma once

#include "platform/SpeechAudioEngine.h"

#include <QList>
#include <QMutex>
#include <functional>

// Audio handed to a recogniser buffer by buffer (the platform's SFSpeechAudioBufferRecognitionRequest).
// Appending and ending work from any thread: the capture thread appends.
class SpeechAudioBufferRecognitionRequest
{
public:
    void setShouldReportPartialResults(bool report);
    bool shouldReportPartialResults() const;

    // appendAudioPCMBuffer:. Ignored once the audio has ended.
    void appendAudioPCMBuffer(const SpeechAudioBuffer& buffer);
    // endAudio.
    void endAudio();

    // The recogniser's side: what arrived since the last call, and whether the audio has ended.
    struct Audio
    {
        QList<SpeechAudioBuffer> buffers;
        bool ended = false;
    };
    Audio takeAudio();
    // Called, on the appending thread, after every append and at the end of the audio.
    void setAudioArrivedHandler(std::function<void()> handler);

    // Buffers appended so far, taken or not.
    qsizetype appendedBufferCount() const;

private:
    void notify();

    mutable QMutex m_mutex;
    bool m_reportPartialResults = false;
    QList<SpeechAudioBuffer> m_pending;
    qsizetype m_appended = 0;
    bool m_ended = false;
    std::function<void()> m_arrived;
};
