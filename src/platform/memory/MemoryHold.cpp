#include "platform/memory/MemoryHold.h"

void MemoryHold::hold()
{
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void MemoryHold::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

void MemoryHold::abandon()
{
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

bool MemoryHold::pass()
{
    std::unique_lock lock(m_mutex);
    if (m_held && !m_abandoned) {
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held || m_abandoned; });
        --m_waiting;
    }
    return !m_abandoned;
}

int MemoryHold::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool MemoryHold::waitUntilWaiting(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this, count] { return m_waiting >= count; });
}
