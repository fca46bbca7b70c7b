#pragma once

#include <QObject>

// The system-wide grab of one key combination per id. Key codes and modifiers are Carbon's
// (Return 36, Tab 48; Command 256, Shift 512, Option 2048, Control 4096: see platform/KeyCodes.h);
// a backend converts them to its own. The binding logic and its stored form live in
// signals/GlobalHotkeys.h. Main thread only.
class HotkeyFacility : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces any earlier grab of the id. False when another client holds the combination
    // (the backend logs that once).
    virtual bool registerHotkey(int id, int carbonKeyCode, int carbonModifiers) = 0;
    virtual void unregisterHotkey(int id) = 0;

    // Takes the key pressed without modifiers from every application until ungrabKey: its presses and
    // releases reach none of them (global monitors still see them), and its press holds the whole keyboard
    // (see KeyboardHold) where the platform has a hold. False when another client holds it.
    virtual bool grabKey(int carbonKeyCode) = 0;
    virtual void ungrabKey(int carbonKeyCode) = 0;
    // Whether the last press of the key, as the global monitors just reported it, was taken from the
    // applications: a press that came before the grab (or one the grab missed) reached the application in
    // front. True once per press.
    virtual bool tookPress(int carbonKeyCode) = 0;

    // The main key of one of the registered combinations is down. Its grab holds the keyboard till the key is
    // up, so our own windows lose the focus meanwhile: that is not the user leaving them.
    virtual bool isHotkeyDown() const { return false; }

Q_SIGNALS:
    // The main key of the id's combination went up.
    void hotkeyReleased(int id);
};
