#include "platform/linux/atspi/AtspiThread.h"

#include "platform/Log.h"
#include "platform/linux/atspi/AtspiEventHub.h"
#include "platform/linux/atspi/AtspiObservers.h"

#include <atspi/atspi.h>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>

namespace {

// libatspi's own bounds on one call: a hung application answers no later than this; a starting one
// may take a while.
constexpr int callTimeoutMs = 1500;
constexpr int startupTimeoutMs = 15000;
// At the end, a call to an application that does not answer is not waited for longer than this.
constexpr auto stopBound = std::chrono::milliseconds(300);

std::mutex sharedMutex;
std::weak_ptr<AtspiThread> sharedThread;
// The end of the last thread started: the next one starts after it.
std::shared_future<void> lastFinished;
thread_local AtspiEventHub* hubOfThisThread = nullptr;
thread_local bool onAtspiThread = false;

// libatspi's one main context, never moved: threads that follow one another turn the same one.
GMainContext* atspiContext()
{
    static GMainContext* const context = g_main_context_new();
    return context;
}

using SetUpWithMainContext = void (*)(DBusConnection*, GMainContext*);

SetUpWithMainContext libatspiSetUp()
{
    static const auto function =
        reinterpret_cast<SetUpWithMainContext>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    return function;
}

gboolean runJob(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteJob(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

void post(std::function<void()> job)
{
    g_main_context_invoke_full(
        atspiContext(), G_PRIORITY_DEFAULT, runJob, new std::function<void()>(std::move(job)), deleteJob);
}

} // namespace

// libatspi serves the connection to each application of its own (its peer-to-peer connection) from the
// default context, which Qt's GUI thread turns: every connection it sets up goes to ours instead. The
// replacement is what libatspi finds only when the executable exports it.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext*)
{
    if (const SetUpWithMainContext setUp = libatspiSetUp())
        setUp(connection, atspiContext());
}

struct AtspiThread::Core
{
    Core()
        : loop(g_main_loop_new(atspiContext(), FALSE))
    { }
    ~Core() { g_main_loop_unref(loop); }

    GMainLoop* const loop;
    bool available = false;
    const std::shared_ptr<AtspiObservers> observers = std::make_shared<AtspiObservers>();
    // A job whose caller stopped waiting still runs.
    std::atomic<bool> held{false};
};

namespace {

struct Waiter
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
};

} // namespace

std::shared_ptr<AtspiThread> AtspiThread::shared()
{
    const std::lock_guard lock(sharedMutex);
    std::shared_ptr<AtspiThread> thread = sharedThread.lock();
    if (!thread) {
        thread.reset(new AtspiThread());
        sharedThread = thread;
    }
    return thread;
}

AtspiThread::AtspiThread()
    : m_core(std::make_shared<Core>())
{
    // Under sharedMutex: no other thread starts meanwhile.
    if (lastFinished.valid())
        lastFinished.wait();
    if (dlsym(RTLD_DEFAULT, "atspi_dbus_connection_setup_with_g_main")
        != reinterpret_cast<void*>(&atspi_dbus_connection_setup_with_g_main)) {
        Log::warning(lcAccessibility(),
                     QStringLiteral("🔴 Accessibility: the executable does not export its AT-SPI connection set-up; "
                                    "applications' own connections are served on the GUI thread"));
    }
    std::promise<void> started;
    std::future<void> setUp = started.get_future();
    std::promise<void> finished;
    m_finished = finished.get_future().share();
    lastFinished = m_finished;
    m_thread = std::thread([core = m_core, started = std::move(started), finished = std::move(finished)]() mutable {
        onAtspiThread = true;
        GMainContext* const context = atspiContext();
        g_main_context_push_thread_default(context);
        // 0: set up now; 1: already set up (by an earlier thread): both usable, served by our context.
        const int status = atspi_init();
        core->available = status == 0 || status == 1;
        if (core->available) {
            atspi_set_main_context(context);
            atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
        }
        started.set_value();
        if (core->available) {
            // Registering asks the registry: not in the way of the thread that started us.
            AtspiEventHub hub(core->observers);
            hubOfThisThread = &hub;
            g_main_loop_run(core->loop);
            hubOfThisThread = nullptr;
        }
        g_main_context_pop_thread_default(context);
        finished.set_value();
    });
    setUp.wait();
}

AtspiThread::~AtspiThread()
{
    // As a job: a quit before the loop has started running would be lost.
    post([core = m_core] { g_main_loop_quit(core->loop); });
    if (isCurrent()) {
        m_thread.detach();
        return;
    }
    if (m_finished.wait_for(stopBound) == std::future_status::ready) {
        m_thread.join();
        return;
    }
    // Held by an application that does not answer: the call ends by libatspi's own bound, after us.
    Log::line(lcAccessibility(),
              QStringLiteral("🔴 Accessibility: a call to an application that does not answer was left running"));
    m_thread.detach();
}

bool AtspiThread::available() const
{
    return m_core->available;
}

bool AtspiThread::isCurrent()
{
    return onAtspiThread;
}

AtspiEventHub& AtspiThread::hub()
{
    return *hubOfThisThread;
}

void AtspiThread::release(GObject* object)
{
    if (onAtspiThread) {
        g_object_unref(object);
        return;
    }
    // Dropped there; never, if no thread turns the context again before the process ends.
    std::shared_ptr<GObject> reference(object, g_object_unref);
    post([reference]() mutable { reference.reset(); });
}

std::shared_ptr<AtspiObservers> AtspiThread::observers() const
{
    return m_core->observers;
}

bool AtspiThread::runWithin(const QString& what, std::chrono::milliseconds bound, std::function<void()> job)
{
    if (isCurrent()) {
        job();
        return true;
    }
    if (!m_core->available || m_core->held || bound <= std::chrono::milliseconds::zero())
        return false;
    auto waiter = std::make_shared<Waiter>();
    post([core = m_core, waiter, job = std::move(job)] {
        job();
        const std::lock_guard lock(waiter->mutex);
        waiter->finished = true;
        if (waiter->abandoned)
            core->held = false;
        waiter->done.notify_all();
    });
    std::unique_lock lock(waiter->mutex);
    if (waiter->done.wait_for(lock, bound, [&waiter] { return waiter->finished; }))
        return true;
    waiter->abandoned = true;
    m_core->held = true;
    Log::line(lcAccessibility(),
              QStringLiteral("🔴 Accessibility: no answer to %1 within %2 ms; the application may be busy or stopped")
                  .arg(what)
                  .arg(bound.count()));
    return false;
}
