#include "GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace GuiThread {

void run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

} // namespace GuiThread
