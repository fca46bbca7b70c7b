// A worker that needs the GUI thread while the application closes down must not hang the exit: the
// closing application waits for the global thread pool.

#include "accessibility/GuiThread.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    // A hang is the failure; end it rather than wait for the test timeout.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::fputs("FAIL: the application did not close down\n", stderr);
        std::_Exit(1);
    }).detach();

    std::atomic<int> outcome{-1};
    {
        QCoreApplication app(argc, argv);

        // While the event loop runs, the work runs on the GUI thread.
        std::atomic<bool> ranOnGuiThread{false};
        QThreadPool::globalInstance()->start([&] {
            GuiThread::run([&] { ranOnGuiThread = QThread::currentThread() == qApp->thread(); });
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
        if (!ranOnGuiThread) {
            std::fputs("FAIL: the work did not run on the GUI thread\n", stderr);
            return 1;
        }

        // After the loop has ended, the request can only be dropped.
        QSemaphore posted;
        QThreadPool::globalInstance()->start([&] {
            posted.release();
            outcome = GuiThread::run([] {}) ? 1 : 0;
        });
        posted.acquire();
    }
    if (outcome != 0) {
        std::fprintf(stderr, "FAIL: expected the work to be dropped, got %d\n", outcome.load());
        return 1;
    }

    // Once the application object is gone, a worker's request is dropped too, never run on the worker.
    bool ranOnWorker = false;
    bool accepted = true;
    std::thread([&] { accepted = GuiThread::run([&] { ranOnWorker = true; }); }).join();
    if (accepted || ranOnWorker) {
        std::fputs("FAIL: a worker ran GUI work with no application left\n", stderr);
        return 1;
    }
    std::puts("PASS: the work was dropped and the application closed down");
    return 0;
}
