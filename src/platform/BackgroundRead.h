#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

// Reads that may wait on another process (the keyring, the accessibility bus) run on a worker thread, so
// the GUI thread never waits for them. The result reaches done on context's thread; when context is gone by
// then, it is dropped.
namespace BackgroundRead {

template <typename Result>
void run(QObject* context, std::function<Result()> read, std::function<void(Result)> done)
{
    // The watcher belongs to context, so it goes with it and nothing is delivered to a destroyed receiver.
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)] {
        const Result result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    auto promise = std::make_shared<QPromise<Result>>();
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, read = std::move(read)] {
        promise->addResult(read());
        promise->finish();
    });
}

} // namespace BackgroundRead
