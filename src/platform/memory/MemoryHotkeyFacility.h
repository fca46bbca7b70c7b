#pragma once

#include "platform/HotkeyFacility.h"

#include <QHash>
#include <QSet>
#include <utility>

// Grabs kept in a table; release() plays the user letting go of a combination.
class MemoryHotkeyFacility : public HotkeyFacility
{
    Q_OBJECT
public:
    using HotkeyFacility::HotkeyFacility;

    bool registerHotkey(int id, int carbonKeyCode, int carbonModifiers) override;
    void unregisterHotkey(int id) override;
    bool grabKey(int carbonKeyCode) override;
    void ungrabKey(int carbonKeyCode) override;
    // A press of a grabbed key is taken, unless the test has let it through to the application.
    bool tookPress(int carbonKeyCode) override;

    // The keys taken by grabKey.
    QSet<int> grabbedKeys() const { return m_grabbedKeys; }

    // The next press of the key reaches the application though the key is grabbed: it came before the grab.
    void letNextPressThrough(int carbonKeyCode) { m_passing.insert(carbonKeyCode); }

    // A combination another client holds: registering it fails.
    void setTakenByAnotherClient(int carbonKeyCode, int carbonModifiers);

    // The grabs by id: (key code, modifiers).
    QHash<int, std::pair<int, int>> grabs() const { return m_grabs; }
    // Emits hotkeyReleased for the id holding the combination, if any; false when none holds it.
    bool release(int carbonKeyCode, int carbonModifiers);

private:
    QHash<int, std::pair<int, int>> m_grabs;
    QSet<std::pair<int, int>> m_taken;
    QSet<int> m_grabbedKeys;
    QSet<int> m_passing;
};
