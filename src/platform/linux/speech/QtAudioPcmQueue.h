#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>
#include <deque>

// Synthesized audio on its way to the speaker, utterance by utterance (numbered from 1 upward). The synthesis
// thread appends, the playback thread takes, any thread cancels. Appending waits while the queue holds more
// than its capacity, until the playback has taken some or the utterance is cancelled.
class QtAudioPcmQueue
{
public:
    explicit QtAudioPcmQueue(qsizetype capacityBytes);

    // False once the utterance is cancelled: synthesis of it should end.
    bool append(quint64 utterance, const char* data, qsizetype size);
    // All of the utterance's audio has been appended.
    void finish(quint64 utterance);
    // Drops the audio of this utterance and every earlier one, and wakes a waiting append.
    void cancelUpTo(quint64 utterance);
    bool isCancelled(quint64 utterance) const;

    // Up to maxBytes of the oldest audio.
    QByteArray take(qsizetype maxBytes);
    // The latest utterance all of whose audio has been taken (0: none).
    quint64 drainedUpTo() const;

private:
    struct Chunk
    {
        quint64 utterance;
        QByteArray data;
    };

    mutable QMutex m_mutex;
    QWaitCondition m_spaceFreed;
    const qsizetype m_capacity;
    std::deque<Chunk> m_chunks;
    qsizetype m_bytes = 0;
    quint64 m_finishedUpTo = 0;
    quint64 m_cancelledUpTo = 0;
};
