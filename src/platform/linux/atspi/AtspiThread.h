#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

class AtspiEventHub;
class AtspiObservers;
class QString;
typedef struct _GObject GObject;

// The one thread of the process that talks AT-SPI. libatspi's connection is served by a main context of
// its own, turned by this thread, so its blocking calls, and the events they dispatch meanwhile, hold this
// thread, never the GUI thread: an application that is starting (LibreOffice on first look) or stopped
// answers late or not at all. A caller waits for its job within a bound; a job that outlasts it finishes
// here, its result dropped, and until it has finished later jobs fail at once instead of queueing.
// libatspi is not thread-safe: a thread started after an earlier one has ended waits for its end first.
class AtspiThread
{
public:
    // The thread while something holds it; started by the first to ask.
    static std::shared_ptr<AtspiThread> shared();
    // Whether the caller is the AT-SPI thread.
    static bool isCurrent();
    // The hub of the AT-SPI thread; only in a job, on that thread.
    static AtspiEventHub& hub();
    // Drops a reference to an AT-SPI object on the AT-SPI thread: the last one disposes of the object,
    // which touches libatspi's caches and tells its listeners.
    static void release(GObject* object);

    ~AtspiThread();
    AtspiThread(const AtspiThread&) = delete;
    AtspiThread& operator=(const AtspiThread&) = delete;

    // Whether libatspi could be set up (an accessibility bus was found).
    bool available() const;
    // The observers its events are handed to; from any thread.
    std::shared_ptr<AtspiObservers> observers() const;

    // The job's result, run on this thread (at once when called there); none when it did not end within
    // the bound (none left: not run at all), or an earlier job that did not still holds the thread. What
    // names the call in the log.
    template <typename Result>
    std::optional<Result> call(const QString& what, std::chrono::milliseconds bound, std::function<Result()> job)
    {
        // Outlives an abandoned wait: the job writes it whenever it ends.
        auto result = std::make_shared<std::optional<Result>>();
        if (!runWithin(what, bound, [result, job = std::move(job)] { *result = job(); }))
            return std::nullopt;
        return std::move(*result);
    }

private:
    struct Core;

    AtspiThread();
    bool runWithin(const QString& what, std::chrono::milliseconds bound, std::function<void()> job);

    // Shared with the thread, which may outlive this object when a call holds it at the end.
    const std::shared_ptr<Core> m_core;
    std::shared_future<void> m_finished;
    std::thread m_thread;
};
