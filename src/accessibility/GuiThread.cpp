#include "GuiThread.h"

#include "platform/OnGuiThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>
#include <memory>

namespace GuiThread {

namespace {

struct Pending
{
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

// One lock and one wake-up for every worker waiting here, so that closing down reaches them all.
struct Waiters
{
    QMutex mutex;
    QWaitCondition changed;
    bool closed = false;
};

Waiters& waiters()
{
    static Waiters instance;
    return instance;
}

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

    Waiters& shared = waiters();
    QMutexLocker lock(&shared.mutex);
    if (shared.closed)
        return false;
    auto pending = std::make_shared<Pending>();
    // The work is only touched while this thread still waits for it.
    QMetaObject::invokeMethod(
        app,
        [pending, &work] {
            Waiters& shared = waiters();
            {
                const QMutexLocker lock(&shared.mutex);
                if (pending->abandoned)
                    return;
                pending->started = true;
            }
            work();
            const QMutexLocker lock(&shared.mutex);
            pending->done = true;
            shared.changed.wakeAll();
        },
        Qt::QueuedConnection);

    while (!pending->done) {
        if (!pending->started && (shared.closed || QCoreApplication::closingDown())) {
            pending->abandoned = true;
            return false;
        }
        // The application object's destructor says nothing when it starts: looked at now and then.
        shared.changed.wait(&shared.mutex, 50);
    }
    return true;
}

std::optional<bool> ask(const std::function<void(std::function<void(bool)> answer)>& work,
                        std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    // The answer may come after this thread has stopped waiting.
    auto answer = std::make_shared<std::optional<bool>>();
    const bool started = run([&work, answer] {
        work([answer](bool value) {
            Waiters& shared = waiters();
            const QMutexLocker lock(&shared.mutex);
            *answer = value;
            shared.changed.wakeAll();
        });
    });
    if (!started)
        return std::nullopt;
    Waiters& shared = waiters();
    QMutexLocker lock(&shared.mutex);
    while (!*answer && !shared.closed && !QCoreApplication::closingDown() && !deadline.hasExpired())
        shared.changed.wait(&shared.mutex, QDeadlineTimer(std::min<qint64>(deadline.remainingTime(), 50)));
    return *answer;
}

void closeDown()
{
    Waiters& shared = waiters();
    const QMutexLocker lock(&shared.mutex);
    shared.closed = true;
    shared.changed.wakeAll();
}

bool closedDown()
{
    Waiters& shared = waiters();
    const QMutexLocker lock(&shared.mutex);
    return shared.closed;
}

} // namespace GuiThread
