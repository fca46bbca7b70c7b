#pragma once

#include "platform/SpeechAudioEngine.h"

#include <QObject>
#include <memory>

class QAudioSource;
class QIODevice;
class SpeechAudioTap;

// The microphone on an audio thread: a QAudioSource in the given format, its samples cut into the tap's
// buffers. Lives and is called on that thread; opening the device may take its time there.
class QtAudioCapture : public QObject
{
    Q_OBJECT

public:
    QtAudioCapture(std::shared_ptr<SpeechAudioTap> tap, const SpeechAudioFormat& format);
    ~QtAudioCapture() override;

    void start();
    void stop();

Q_SIGNALS:
    void started();
    void startFailed(const QString& errorDescription);

private:
    void readAvailable();

    const std::shared_ptr<SpeechAudioTap> m_tap;
    const SpeechAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    QList<qint16> m_pending;
};
