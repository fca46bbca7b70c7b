#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The core keyboard's keymap and modifier state as XKB reports them on one connection, kept current from
// the XKB events that connection receives (layout switches, keymap changes, modifier changes).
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

    // The Parts' modifier flags: Ctrl = Command, Alt = Option, Super = Control, Shift = Shift.
    quint64 modifierFlags() const;
    // The key's text in the current layout, at its base level, or its shifted level while Shift is down.
    QString charactersIgnoringModifiers(int x11KeyCode) const;

private:
    struct Deleter
    {
        void operator()(xkb_context* context) const;
        void operator()(xkb_keymap* keymap) const;
        void operator()(xkb_state* state) const;
    };

    bool reloadKeymap();

    xcb_connection_t* m_connection = nullptr;
    qint32 m_device = -1;
    quint8 m_firstEvent = 0;
    std::unique_ptr<xkb_context, Deleter> m_context;
    std::unique_ptr<xkb_keymap, Deleter> m_keymap;
    std::unique_ptr<xkb_state, Deleter> m_state;
};
