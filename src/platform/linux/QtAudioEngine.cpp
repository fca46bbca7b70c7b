#include "platform/linux/QtAudioEngine.h"

#include "platform/linux/QtAudioCapture.h"
#include "platform/linux/QtAudioThread.h"

#include <QMutexLocker>

QtAudioEngine::QtAudioEngine(std::shared_ptr<QtAudioThread> thread)
    : m_thread(std::move(thread))
    , m_tap(std::make_shared<QtAudioTap>())
    , m_capture(new QtAudioCapture(m_tap, inputFormat()))
{
    m_capture->moveToThread(m_thread->thread());
    connect(m_capture, &QtAudioCapture::started, this, &SpeechAudioEngine::started);
    connect(m_capture, &QtAudioCapture::startFailed, this, &SpeechAudioEngine::startFailed);
}

QtAudioEngine::~QtAudioEngine()
{
    removeTap();
    // The capture closes its device on its own thread.
    QtAudioCapture* capture = m_capture;
    m_thread->post([capture] { delete capture; });
}

bool QtAudioEngine::installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block)
{
    const QMutexLocker lock(&m_tap->mutex);
    if (m_tap->block || format != inputFormat())
        return false;
    m_tap->block = std::move(block);
    m_tap->bufferSize = bufferSize;
    return true;
}

void QtAudioEngine::removeTap()
{
    const QMutexLocker lock(&m_tap->mutex);
    m_tap->block = nullptr;
}

bool QtAudioEngine::hasTap() const
{
    const QMutexLocker lock(&m_tap->mutex);
    return bool(m_tap->block);
}

void QtAudioEngine::start()
{
    m_thread->post([capture = m_capture] { capture->start(); });
}

void QtAudioEngine::stop()
{
    m_thread->post([capture = m_capture] { capture->stop(); });
}
