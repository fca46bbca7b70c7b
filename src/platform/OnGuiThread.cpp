#include "OnGuiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <thread>

namespace {

// Recorded before main() runs, so it stays right while the application object is being destroyed
// (it clears its instance before it waits for the thread pool).
const std::thread::id s_mainThread = std::this_thread::get_id();

} // namespace

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? QThread::currentThread() == app->thread() : std::this_thread::get_id() == s_mainThread;
}
