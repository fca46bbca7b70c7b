#include "MemoryHotkeyFacility.h"

bool MemoryHotkeyFacility::registerHotkey(int id, int carbonKeyCode, int carbonModifiers)
{
    m_grabs.remove(id);
    const std::pair<int, int> combination{carbonKeyCode, carbonModifiers};
    if (m_taken.contains(combination))
        return false;
    m_grabs.insert(id, combination);
    return true;
}

void MemoryHotkeyFacility::unregisterHotkey(int id)
{
    m_grabs.remove(id);
}

void MemoryHotkeyFacility::setTakenByAnotherClient(int carbonKeyCode, int carbonModifiers)
{
    m_taken.insert({carbonKeyCode, carbonModifiers});
}

bool MemoryHotkeyFacility::release(int carbonKeyCode, int carbonModifiers)
{
    const std::pair<int, int> combination{carbonKeyCode, carbonModifiers};
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it.value() == combination) {
            Q_EMIT hotkeyReleased(it.key());
            return true;
        }
    }
    return false;
}

bool MemoryHotkeyFacility::grabKey(int carbonKeyCode)
{
    if (m_taken.contains({carbonKeyCode, 0}))
        return false;
    m_grabbedKeys.insert(carbonKeyCode);
    return true;
}

void MemoryHotkeyFacility::ungrabKey(int carbonKeyCode)
{
    m_grabbedKeys.remove(carbonKeyCode);
}

bool MemoryHotkeyFacility::tookPress(int carbonKeyCode)
{
    return !m_passing.remove(carbonKeyCode) && m_grabbedKeys.contains(carbonKeyCode);
}
