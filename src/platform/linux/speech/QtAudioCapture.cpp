#include "platform/linux/speech/QtAudioCapture.h"

#include "platform/SpeechAudioTap.h"
#include "platform/linux/speech/QtAudioErrors.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

QtAudioCapture::QtAudioCapture(std::shared_ptr<SpeechAudioTap> tap, const SpeechAudioFormat& format)
    : m_tap(std::move(tap))
    , m_format(format)
{ }

QtAudioCapture::~QtAudioCapture() = default;

void QtAudioCapture::start()
{
    if (m_source)
        return Q_EMIT started();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return Q_EMIT startFailed(QtAudioErrors::noInputDevice());
    QAudioFormat format;
    format.setSampleRate(m_format.sampleRate);
    format.setChannelCount(m_format.channelCount);
    format.setSampleFormat(QAudioFormat::Int16);
    auto source = std::make_unique<QAudioSource>(device, format);
    QIODevice* input = source->start();
    if (!input || source->error() != QAudio::NoError)
        return Q_EMIT startFailed(QtAudioErrors::describe(source->error(), device));
    m_source = std::move(source);
    m_device = input;
    connect(m_device, &QIODevice::readyRead, this, &QtAudioCapture::readAvailable);
    Q_EMIT started();
}

void QtAudioCapture::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
    m_device = nullptr;
    m_pending.clear();
}

void QtAudioCapture::readAvailable()
{
    const QByteArray bytes = m_device->readAll();
    const qsizetype count = bytes.size() / qsizetype(sizeof(qint16));
    if (count == 0)
        return;
    const qsizetype start = m_pending.size();
    m_pending.resize(start + count);
    std::memcpy(m_pending.data() + start, bytes.constData(), size_t(count) * sizeof(qint16));

    const bool tapped = m_tap->use([this](const SpeechAudioTapBlock& block, int bufferSize, const SpeechAudioFormat&) {
        const qsizetype perBuffer = qsizetype(bufferSize) * m_format.channelCount;
        qsizetype taken = 0;
        while (perBuffer > 0 && m_pending.size() - taken >= perBuffer) {
            block(SpeechAudioBuffer{m_format, m_pending.mid(taken, perBuffer)});
            taken += perBuffer;
        }
        m_pending.remove(0, taken);
    });
    if (!tapped)
        m_pending.clear();
}
