#include "platform/memory/MemorySpeechAudioEngine.h"

#include <QMutexLocker>
#include <QTimer>

void MemorySpeechAudioEngine::capture(qint16 sample)
{
    SpeechAudioTapBlock tap;
    SpeechAudioBuffer buffer;
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_tap || !m_running)
            return;
        tap = m_tap;
        buffer.format = m_tapFormat;
        buffer.samples.fill(sample, qsizetype(m_bufferSize) * m_tapFormat.channelCount);
    }
    tap(buffer);
}

bool MemorySpeechAudioEngine::installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block)
{
    const QMutexLocker lock(&m_mutex);
    if (m_tap) {
        ++m_refusedTaps;
        return false;
    }
    m_tap = std::move(block);
    m_bufferSize = bufferSize;
    m_tapFormat = format;
    ++m_installedTaps;
    return true;
}

void MemorySpeechAudioEngine::removeTap()
{
    const QMutexLocker lock(&m_mutex);
    m_tap = nullptr;
}

bool MemorySpeechAudioEngine::hasTap() const
{
    const QMutexLocker lock(&m_mutex);
    return bool(m_tap);
}

void MemorySpeechAudioEngine::start()
{
    // The real device answers later; so does this one.
    const std::optional<QString> error = m_startError;
    if (!error)
        m_running = true;
    QTimer::singleShot(0, this, [this, error] {
        if (error)
            Q_EMIT startFailed(*error);
        else
            Q_EMIT started();
    });
}
