#include "platform/SpeechAudioTap.h"

#include <QMutexLocker>

bool SpeechAudioTap::install(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block)
{
    const QMutexLocker lock(&m_mutex);
    if (m_block)
        return false;
    m_block = std::move(block);
    m_bufferSize = bufferSize;
    m_format = format;
    return true;
}

void SpeechAudioTap::remove()
{
    const QMutexLocker lock(&m_mutex);
    m_block = nullptr;
}

bool SpeechAudioTap::isInstalled() const
{
    const QMutexLocker lock(&m_mutex);
    return bool(m_block);
}

bool SpeechAudioTap::use(const Feed& feed) const
{
    // Held while the block runs: that is what makes remove() final.
    const QMutexLocker lock(&m_mutex);
    if (!m_block)
        return false;
    feed(m_block, m_bufferSize, m_format);
    return true;
}
