#pragma once

#include <functional>

// The clipboard and the desktop services belong to the GUI thread; code that may run on a worker
// reaches them through here.
namespace GuiThread {

// Runs the work on the GUI thread and waits for it to finish. Already on the GUI thread (or without an
// application object) it runs at once, so there is no deadlock; from a worker the GUI thread must not be
// waiting for that worker.
void run(const std::function<void()>& work);

template <typename Result>
Result call(const std::function<Result()>& work)
{
    Result result{};
    run([&] { result = work(); });
    return result;
}

} // namespace GuiThread
