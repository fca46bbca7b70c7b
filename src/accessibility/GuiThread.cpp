#include "GuiThread.h"

#include "platform/OnGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QWaitCondition>
#include <memory>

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

} // namespace

bool run(const std::function<void()>& work)
{
    if (onGuiThread()) {
        work();
        return true;
    }
    // A worker with no application object left: nobody can run GUI work any more.
    QCoreApplication* app = QCoreApplication::instance();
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
