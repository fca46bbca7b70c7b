#include "platform/memory/MemorySpeechAudioEngine.h"

#include <QTimer>

void MemorySpeechAudioEngine::capture(qint16 sample)
{
    if (!m_running)
        return;
    m_tap.use([sample](const SpeechAudioTapBlock& block, int bufferSize, const SpeechAudioFormat& format) {
        SpeechAudioBuffer buffer{format, {}};
        buffer.samples.fill(sample, qsizetype(bufferSize) * format.channelCount);
        block(buffer);
    });
}

bool MemorySpeechAudioEngine::installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block)
{
    const bool installed = m_tap.install(bufferSize, format, std::move(block));
    ++(installed ? m_installedTaps : m_refusedTaps);
    return installed;
}

void MemorySpeechAudioEngine::removeTap()
{
    m_tap.remove();
}

bool MemorySpeechAudioEngine::hasTap() const
{
    return m_tap.isInstalled();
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
