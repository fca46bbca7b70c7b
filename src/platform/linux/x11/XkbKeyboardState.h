#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The core keyboard's keymap and layout as XKB reports them on one connection, kept current from the XKB
// events that connection receives (layout switches, keymap changes). Which modifiers are held is not
// taken from here: XKB's state (its events, a query) can run ahead of the key events being judged. The
// keymap only tells which modifier each key sets; the caller tracks the keys held.
class XkbKeyboardState
{
public:
    XkbKeyboardState();
    ~XkbKeyboardState();

    // Sets up XKB on the connection, reads the keymap and asks for the events that keep it current.
    // False when the server lacks XKB or the keymap cannot be read.
    bool setUp(xcb_connection_t* connection);
    // Events of this type (the first XKB event code) belong to handleEvent.
    quint8 eventType() const { return m_firstEvent; }
    void handleEvent(const void* event);

    // The Parts' modifier flags the key sets while held (Ctrl = Command, Alt = Option, Super = Control,
    // Shift = Shift, AltGr = altGraph); 0 for other keys, lock keys included.
    quint64 modifierFlagsOf(int x11KeyCode) const;
    // The key's text in the current layout, at its base level, or its shifted level with shift.
    QString charactersIgnoringModifiers(int x11KeyCode, bool shift) const;

private:
    struct Deleter
    {
        void operator()(xkb_context* context) const;
        void operator()(xkb_keymap* keymap) const;
        void operator()(xkb_state* state) const;
    };

    bool reloadKeymap();
    void computeKeyModifiers();

    xcb_connection_t* m_connection = nullptr;
    qint32 m_device = -1;
    quint8 m_firstEvent = 0;
    std::unique_ptr<xkb_context, Deleter> m_context;
    std::unique_ptr<xkb_keymap, Deleter> m_keymap;
    std::unique_ptr<xkb_state, Deleter> m_state;
    std::array<quint64, 256> m_keyModifiers{};
};
