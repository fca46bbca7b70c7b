#include "ScriptQueue.h"

#include "accessibility/GuiThread.h"

#include <QPointer>
#include <QThreadPool>
#include <atomic>

namespace ScriptQueue {

namespace {

struct Queue
{
    // One thread: the sequences run in order, and a paste never overlaps a copy.
    QThreadPool worker;
    std::atomic<int> queued{0};

    Queue()
    {
        worker.setMaxThreadCount(1);
        worker.setObjectName(QStringLiteral("com.corbrook.tavolinai.scripts"));
    }
};

Queue& queue()
{
    static Queue instance;
    return instance;
}

} // namespace

void enqueue(std::function<FinalStep()> sequence)
{
    Queue& q = queue();
    ++q.queued;
    q.worker.start([&q, sequence = std::move(sequence)] {
        const FinalStep finalStep = sequence();
        // Dropped only when the application is closing down; nobody counts then.
        GuiThread::run([&] {
            --q.queued;
            if (finalStep)
                finalStep();
        });
    });
}

void afterQueued(QObject* context, std::function<void()> next)
{
    if (queue().queued == 0) {
        next();
        return;
    }
    enqueue([guard = QPointer<QObject>(context), next = std::move(next)]() -> FinalStep {
        return [guard, next] {
            if (guard)
                next();
        };
    });
}

} // namespace ScriptQueue
