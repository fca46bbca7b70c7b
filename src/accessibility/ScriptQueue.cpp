#include "ScriptQueue.h"

#include "accessibility/GuiThread.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scripting.h"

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
    // Queued and not started yet.
    std::atomic<int> waiting{0};
    std::atomic<bool> closed{false};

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
    if (q.closed)
        return;
    ++q.queued;
    ++q.waiting;
    q.worker.start([&q, sequence = std::move(sequence)] {
        --q.waiting;
        if (q.closed)
            return;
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

void shutDown()
{
    Queue& q = queue();
    if (q.closed.exchange(true))
        return;
    // Taken off the queue while the running sequence still holds the worker, so none of them starts.
    q.worker.clear();
    if (const int dropped = q.waiting.exchange(0))
        Log::line(lcAccessibility(),
                  QStringLiteral("🔴 Quitting: %1 queued copy or paste sequences were given up").arg(dropped));
    GuiThread::closeDown();
    const PlatformServices services = Platform::services();
    if (services.scripting)
        services.scripting->abandonRuns();
    // A read waiting on a stopped clipboard owner would hold the quit for its whole bound.
    if (services.pasteboard)
        services.pasteboard->abandonReads();
    if (services.pasteboard && services.pasteboard->abandonTransientString())
        Log::line(lcAccessibility(), QStringLiteral("🔴 Quitting: a paste its application had not taken was given up"));
    q.worker.waitForDone();
}

} // namespace ScriptQueue
