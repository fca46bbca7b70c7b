#include "platform/SpeechAudioBufferRecognitionRequest.h"

#include <QMutexLocker>

void SpeechAudioBufferRecognitionRequest::setShouldReportPartialResults(bool report)
{
    const QMutexLocker lock(&m_mutex);
    m_reportPartialResults = report;
}

bool SpeechAudioBufferRecognitionRequest::shouldReportPartialResults() const
{
    const QMutexLocker lock(&m_mutex);
    return m_reportPartialResults;
}

void SpeechAudioBufferRecognitionRequest::appendAudioPCMBuffer(const SpeechAudioBuffer& buffer)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_ended)
            return;
        m_pending.append(buffer);
        ++m_appended;
    }
    notify();
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_ended)
            return;
        m_ended = true;
    }
    notify();
}

SpeechAudioBufferRecognitionRequest::Audio SpeechAudioBufferRecognitionRequest::takeAudio()
{
    const QMutexLocker lock(&m_mutex);
    Audio audio{std::exchange(m_pending, {}), m_ended};
    return audio;
}

void SpeechAudioBufferRecognitionRequest::setAudioArrivedHandler(std::function<void()> handler)
{
    const QMutexLocker lock(&m_mutex);
    m_arrived = std::move(handler);
}

qsizetype SpeechAudioBufferRecognitionRequest::appendedBufferCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_appended;
}

void SpeechAudioBufferRecognitionRequest::notify()
{
    std::function<void()> arrived;
    {
        const QMutexLocker lock(&m_mutex);
        arrived = m_arrived;
    }
    if (arrived)
        arrived();
}
