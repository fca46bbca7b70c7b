#include "platform/linux/speech/QtAudioPlayback.h"

#include "platform/linux/speech/QtAudioErrors.h"
#include "platform/linux/speech/QtAudioPcmQueue.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace {

// The sink's own buffer: enough to ride out a late timer on a busy machine.
constexpr int kBufferMilliseconds = 100;
constexpr int kFeedMilliseconds = 10;

} // namespace

QtAudioPlayback::QtAudioPlayback(std::shared_ptr<QtAudioPcmQueue> queue, int sampleRate)
    : m_queue(std::move(queue))
    , m_sampleRate(sampleRate)
    , m_feedTimer(this)
{
    m_feedTimer.setInterval(kFeedMilliseconds);
    m_feedTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_feedTimer, &QTimer::timeout, this, &QtAudioPlayback::feed);
}

QtAudioPlayback::~QtAudioPlayback()
{
    close();
}

void QtAudioPlayback::play(quint64 utterance)
{
    m_lastRequested = utterance;
    if (!m_sink) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return Q_EMIT failed(utterance, QtAudioErrors::noOutputDevice());
        QAudioFormat format;
        format.setSampleRate(m_sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto sink = std::make_unique<QAudioSink>(device, format);
        sink->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
        QIODevice* output = sink->start();
        if (!output || sink->error() != QAudio::NoError)
            return Q_EMIT failed(utterance, QtAudioErrors::describe(sink->error(), device));
        m_sink = std::move(sink);
        m_device = output;
        connect(m_sink.get(), &QAudioSink::stateChanged, this, &QtAudioPlayback::feed);
    }
    m_feedTimer.start();
    feed();
}

void QtAudioPlayback::stop()
{
    close();
}

void QtAudioPlayback::feed()
{
    if (!m_sink)
        return;
    const qsizetype room = m_sink->bytesFree() & ~qsizetype(1);
    if (m_unwritten.size() < room)
        m_unwritten.append(m_queue->take(room - m_unwritten.size()));
    if (!m_unwritten.isEmpty()) {
        const qint64 written = m_device->write(m_unwritten);
        m_unwritten.remove(0, qMax<qint64>(written, 0));
    }
    // Heard to the end: everything asked for has been handed over and the sink has run dry.
    if (m_unwritten.isEmpty() && m_queue->drainedUpTo() >= m_lastRequested && m_sink->state() == QAudio::IdleState) {
        close();
        Q_EMIT finished(m_lastRequested);
    }
}

void QtAudioPlayback::close()
{
    m_feedTimer.stop();
    if (!m_sink)
        return;
    m_sink->disconnect(this);
    m_sink->reset();
    m_sink->stop();
    m_sink.reset();
    m_device = nullptr;
    m_unwritten.clear();
}
