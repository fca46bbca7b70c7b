#include "EventLoopDrain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>

namespace {

class QueuedEventCounter : public QObject
{
public:
    QueuedEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Everything but what only time or the outside brings: timers and sockets.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::SockAct:
        case QEvent::SockClose:
            break;
        default:
            ++count;
        }
        return false;
    }

    int count = 0;
};

} // namespace

namespace Barrier {

bool drainEventLoop(int timeoutMs)
{
    QueuedEventCounter counter;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        counter.count = 0;
        bool back = false;
        QMetaObject::invokeMethod(
            &counter, [&back] { back = true; }, Qt::QueuedConnection);
        while (!back && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (back && counter.count == 1) // the sentinel's own call only
            return true;
    }
    return false;
}

} // namespace Barrier
