#include "platform/linux/speech/QtAudioEngine.h"

#include "platform/SpeechAudioTap.h"
#include "platform/linux/speech/QtAudioCapture.h"
#include "platform/linux/speech/QtAudioThread.h"

QtAudioEngine::QtAudioEngine(std::shared_ptr<QtAudioThread> thread)
    : m_thread(std::move(thread))
    , m_tap(std::make_shared<SpeechAudioTap>())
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
    return format == inputFormat() && m_tap->install(bufferSize, format, std::move(block));
}

void QtAudioEngine::removeTap()
{
    m_tap->remove();
}

bool QtAudioEngine::hasTap() const
{
    return m_tap->isInstalled();
}

void QtAudioEngine::start()
{
    m_thread->post([capture = m_capture] { capture->start(); });
}

void QtAudioEngine::stop()
{
    m_thread->post([capture = m_capture] { capture->stop(); });
}
