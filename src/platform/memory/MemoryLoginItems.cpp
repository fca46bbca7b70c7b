#include "MemoryLoginItems.h"

bool MemoryLoginItems::setEnabled(bool enabled)
{
    if (m_fails)
        return false;
    m_enabled = enabled;
    return true;
}
