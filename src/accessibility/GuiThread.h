#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The clipboard and the desktop services belong to the GUI thread; code that may run on a worker
// reaches them through here.
namespace GuiThread {

// Runs the work on the GUI thread and waits for it to finish; true when it ran. Already on the GUI
// thread it runs at once, so there is no deadlock. From a worker, work that has not started when the
// application begins to close down is dropped (false): the closing application waits for the thread
// pool and would never run it. So is a worker's work once the application object is gone.
bool run(const std::function<void()>& work);

// From a worker: starts the work on the GUI thread, which gives its answer to the function it is handed,
// then or later from the event loop, and waits for that answer up to the bound. Nothing when the work was
// dropped or the bound ran out, nor when the application closes down meanwhile, which ends the wait at once.
std::optional<bool> ask(const std::function<void(std::function<void(bool)> answer)>& work,
                        std::chrono::milliseconds bound);

// From now on a worker's work is dropped as when the application closes down, also work a worker waits
// for now; the GUI thread may then wait for the workers. GUI thread, as the application quits.
void closeDown();
// Whether closeDown has been called. Any thread.
bool closedDown();

// As run; the default value when the work was dropped.
template <typename Result>
Result call(const std::function<Result()>& work)
{
    Result result{};
    run([&] { result = work(); });
    return result;
}

} // namespace GuiThread
