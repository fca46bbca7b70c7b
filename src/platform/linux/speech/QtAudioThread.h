#pragma once

#include <QObject>
#include <QThread>

// A thread with its own event loop for work that may block: opening audio devices, synthesis, decoding.
// Started when made; quit and joined when destroyed, after the objects living on it are gone.
class QtAudioThread
{
public:
    explicit QtAudioThread(const QString& name);
    ~QtAudioThread();
    QtAudioThread(const QtAudioThread&) = delete;
    QtAudioThread& operator=(const QtAudioThread&) = delete;

    QThread* thread() { return &m_thread; }

    // Moves a parentless object onto the thread, which deletes it, there, when it ends.
    template <typename Object>
    Object* adopt(Object* object)
    {
        object->moveToThread(&m_thread);
        post([object, context = m_context] { object->setParent(context); });
        return object;
    }

    // Runs the function on the thread, later.
    template <typename Function>
    void post(Function&& function)
    {
        QMetaObject::invokeMethod(m_context, std::forward<Function>(function), Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    QObject* m_context;
};
