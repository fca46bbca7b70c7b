#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A hold a test puts on one operation of an in-memory backend, to show what waits on it: while it is on,
// every call that reaches pass() waits there, on its own thread, until the hold is released. Thread-safe.
class MemoryHold
{
public:
    void hold();
    void release();
    // Lets every waiting call go and never holds again: the operation is being given up. True from pass()
    // when the call may go on, false once given up.
    void abandon();
    // Returns at once unless held.
    bool pass();

    // How many calls wait in pass() now.
    int waiting() const;
    // Blocks until that many calls wait at the same time; false when they do not within the timeout.
    [[nodiscard]] bool waitUntilWaiting(int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_held = false;
    bool m_abandoned = false;
    int m_waiting = 0;
};
