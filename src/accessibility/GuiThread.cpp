#include "GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <memory>
#include <thread>

namespace GuiThread {

namespace {

struct Pending
{
    QMutex mutex;
    QWaitCondition finished;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

// Recorded before main() runs, so it stays right while the application object is being destroyed
// (it clears its instance before it waits for the thread pool).
const std::thread::id s_mainThread = std::this_thread::get_id();

} // namespace

bool run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread =
        app ? QThread::currentThread() == app->thread() : std::this_thread::get_id() == s_mainThread;
    if (onGuiThread) {
        work();
        return true;
    }
    // A worker with no application object left: nobody can run GUI work any more.
    if (!app)
        return false;

    auto pending = std::make_shared<Pending>();
    // The work is only touched while this thread still waits for it.
    QMetaObject::invokeMethod(
        app,
        [pending, &work] {
            {
                const QMutexLocker lock(&pending->mutex);
                if (pending->abandoned)
                    return;
                pending->started = true;
            }
            work();
            const QMutexLocker lock(&pending->mutex);
            pending->done = true;
            pending->finished.wakeAll();
        },
        Qt::QueuedConnection);

    QMutexLocker lock(&pending->mutex);
    while (!pending->done) {
        if (!pending->started && QCoreApplication::closingDown()) {
            pending->abandoned = true;
            return false;
        }
        pending->finished.wait(&pending->mutex, 50);
    }
    return true;
}

} // namespace GuiThread
