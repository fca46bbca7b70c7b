#include "platform/linux/speech/QtAudioPcmQueue.h"

#include <QMutexLocker>

QtAudioPcmQueue::QtAudioPcmQueue(qsizetype capacityBytes)
    : m_capacity(capacityBytes)
{ }

bool QtAudioPcmQueue::append(quint64 utterance, const char* data, qsizetype size)
{
    QMutexLocker lock(&m_mutex);
    while (m_bytes >= m_capacity && utterance > m_cancelledUpTo)
        m_spaceFreed.wait(&m_mutex);
    if (utterance <= m_cancelledUpTo)
        return false;
    m_chunks.push_back({utterance, QByteArray(data, size)});
    m_bytes += size;
    return true;
}

void QtAudioPcmQueue::finish(quint64 utterance)
{
    const QMutexLocker lock(&m_mutex);
    m_finishedUpTo = qMax(m_finishedUpTo, utterance);
}

void QtAudioPcmQueue::cancelUpTo(quint64 utterance)
{
    const QMutexLocker lock(&m_mutex);
    m_cancelledUpTo = qMax(m_cancelledUpTo, utterance);
    m_finishedUpTo = qMax(m_finishedUpTo, utterance);
    while (!m_chunks.empty() && m_chunks.front().utterance <= m_cancelledUpTo) {
        m_bytes -= m_chunks.front().data.size();
        m_chunks.pop_front();
    }
    m_spaceFreed.wakeAll();
}

bool QtAudioPcmQueue::isCancelled(quint64 utterance) const
{
    const QMutexLocker lock(&m_mutex);
    return utterance <= m_cancelledUpTo;
}

QByteArray QtAudioPcmQueue::take(qsizetype maxBytes)
{
    const QMutexLocker lock(&m_mutex);
    QByteArray taken;
    while (!m_chunks.empty() && taken.size() < maxBytes) {
        Chunk& chunk = m_chunks.front();
        const qsizetype count = qMin(chunk.data.size(), maxBytes - taken.size());
        taken.append(chunk.data.constData(), count);
        if (count == chunk.data.size())
            m_chunks.pop_front();
        else
            chunk.data.remove(0, count);
    }
    m_bytes -= taken.size();
    if (!taken.isEmpty())
        m_spaceFreed.wakeAll();
    return taken;
}

quint64 QtAudioPcmQueue::drainedUpTo() const
{
    const QMutexLocker lock(&m_mutex);
    if (m_chunks.empty())
        return m_finishedUpTo;
    // Everything before the oldest waiting chunk's utterance has been taken.
    return qMin(m_finishedUpTo, m_chunks.front().utterance - 1);
}
