#include "platform/memory/MemoryKeyboardHold.h"

void MemoryKeyboardHold::begin()
{
    const std::lock_guard lock(m_mutex);
    m_holding = true;
}

void MemoryKeyboardHold::release()
{
    const std::lock_guard lock(m_mutex);
    if (m_holding)
        ++m_released;
    m_holding = false;
}

bool MemoryKeyboardHold::isHolding() const
{
    const std::lock_guard lock(m_mutex);
    return m_holding;
}

int MemoryKeyboardHold::released() const
{
    const std::lock_guard lock(m_mutex);
    return m_released;
}
