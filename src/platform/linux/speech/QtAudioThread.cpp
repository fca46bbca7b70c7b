#include "platform/linux/speech/QtAudioThread.h"

QtAudioThread::QtAudioThread(const QString& name)
    : m_context(new QObject)
{
    m_thread.setObjectName(name);
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

QtAudioThread::~QtAudioThread()
{
    // Behind everything posted so far, such as the deletion of the objects living there.
    post([thread = &m_thread] { thread->quit(); });
    m_thread.wait();
}
