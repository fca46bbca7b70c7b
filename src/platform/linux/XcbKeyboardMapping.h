#pragma once

#include <QtGlobal>
#include <optional>

struct xcb_connection_t;

// Keysyms -> keycodes through the server's current core keyboard mapping.
namespace XcbKeyboardMapping {

struct Place
{
    quint8 keycode = 0;
    // The keysym sits on the key's shifted level.
    bool shifted = false;
};

// The first key with the keysym on its unshifted level, else the first with it shifted (so "1" finds
// the digit key, not a key where 1 is shifted). None when no key produces it or the server does not answer.
std::optional<Place> find(xcb_connection_t* connection, quint32 keysym);

} // namespace XcbKeyboardMapping
