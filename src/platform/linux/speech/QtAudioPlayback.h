#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;
class QIODevice;
class QtAudioPcmQueue;

// The speaker on an audio thread: a QAudioSink (mono, signed 16-bit) fed from the queue while utterances play,
// opened for the first and closed after the last. Lives and is called on that thread.
class QtAudioPlayback : public QObject
{
    Q_OBJECT

public:
    QtAudioPlayback(std::shared_ptr<QtAudioPcmQueue> queue, int sampleRate);
    ~QtAudioPlayback() override;

    // Plays the queue up to the end of this utterance.
    void play(quint64 utterance);
    // Silence at once; what is queued is the canceller's to drop.
    void stop();

Q_SIGNALS:
    // Every utterance up to this one has been heard to its end, or could not be played.
    void finished(quint64 utterance);
    void failed(quint64 utterance, const QString& errorDescription);

private:
    void feed();
    void close();

    const std::shared_ptr<QtAudioPcmQueue> m_queue;
    const int m_sampleRate;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_device = nullptr;
    // Taken from the queue but not yet accepted by the sink.
    QByteArray m_unwritten;
    QTimer m_feedTimer;
    quint64 m_lastRequested = 0;
};
