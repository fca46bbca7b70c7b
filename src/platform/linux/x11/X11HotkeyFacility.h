#pragma once

#include "platform/HotkeyFacility.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>

class X11KeyboardHold;
struct xcb_connection_t;

// Global hotkeys as passive key grabs on the root window of Qt's own X connection, one grab per
// lock-modifier variant (none, CapsLock, NumLock, both) so the hotkey works whatever the lock keys say.
// A grab refused with BadAccess means another client holds the combination. The action runs when the
// main key goes up; auto-repeated presses in between are ignored.
// Carbon key codes become keysyms through the key's meaning (Qt::Key) and then keycodes of the current
// keymap, so a recorded "Ctrl+Z" stays on the key labelled Z; Command -> Ctrl, Option -> Alt,
// Control -> Super, Shift -> Shift. A key taken by grabKey is the keyboard hold's (see X11KeyboardHold): its
// press holds the whole keyboard.
class X11HotkeyFacility : public HotkeyFacility, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Without a hold given, it makes one of its own.
    explicit X11HotkeyFacility(std::shared_ptr<X11KeyboardHold> hold = {}, QObject* parent = nullptr);
    ~X11HotkeyFacility() override;

    // False without an X connection (another Qt platform); every registration then fails.
    bool isValid() const { return m_connection != nullptr; }

    bool registerHotkey(int id, int carbonKeyCode, int carbonModifiers) override;
    void unregisterHotkey(int id) override;
    bool grabKey(int carbonKeyCode) override;
    void ungrabKey(int carbonKeyCode) override;
    bool tookPress(int carbonKeyCode) override;
    bool isHotkeyDown() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X keycode and modifier mask a Carbon combination is grabbed as; none when the key has no keycode.
    struct Grab
    {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        friend bool operator==(const Grab&, const Grab&) = default;
    };
    std::optional<Grab> grabFor(int carbonKeyCode, int carbonModifiers) const;

private:
    struct Hotkey
    {
        Grab grab;
        int carbonKeyCode = 0;
        int carbonModifiers = 0;
        bool pressed = false;
    };

    bool grab(const Grab& grab);
    void ungrab(const Grab& grab);
    void regrabAll();

    std::shared_ptr<X11KeyboardHold> m_hold;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint8 m_xkbFirstEvent = 0;
    QHash<int, Hotkey> m_hotkeys;
    // The keys taken by grabKey, by Carbon key code.
    QHash<int, Grab> m_grabbedKeys;
    QSet<QString> m_reportedTaken;
};
