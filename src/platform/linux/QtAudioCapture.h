#pragma once

#include "platform/SpeechAudioEngine.h"

#include <QMutex>
#include <QObject>
#include <memory>

class QAudioSource;
class QIODevice;

// The tap on the microphone, shared between the engine (which installs it) and the capture (which calls it).
struct QtAudioTap
{
    QMutex mutex;
    SpeechAudioTapBlock block;
    int bufferSize = 0;
};

// The microphone on an audio thread: a QAudioSource in the given format, its samples cut into the tap's
// buffers. Lives and is called on that thread; opening the device may take its time there.
class QtAudioCapture : public QObject
{
    Q_OBJECT

public:
    QtAudioCapture(std::shared_ptr<QtAudioTap> tap, const SpeechAudioFormat& format);
    ~QtAudioCapture() override;

    void start();
    void stop();

Q_SIGNALS:
    void started();
    void startFailed(const QString& errorDescription);

private:
    void readAvailable();

    const std::shared_ptr<QtAudioTap> m_tap;
    const SpeechAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    QList<qint16> m_pending;
};
