#pragma once

#include "platform/linux/x11/XcbOwnership.h"

#include <QtGlobal>
#include <optional>

struct xcb_connection_t;
struct xcb_get_keyboard_mapping_reply_t;

// Keysyms -> keycodes through the server's current core keyboard mapping.
namespace XcbKeyboardMapping {

struct Place
{
    quint8 keycode = 0;
    // The keysym sits on the key's shifted level.
    bool shifted = false;
};

// The mapping as the server gives it at construction, for several look-ups on one round trip.
class Snapshot
{
public:
    explicit Snapshot(xcb_connection_t* connection);

    // The first key with the keysym on its unshifted level, else the first with it shifted (so "1" finds
    // the digit key, not a key where 1 is shifted). None when no key produces it or the server did not answer.
    std::optional<Place> find(quint32 keysym) const;

private:
    Xcb::ReplyPtr<xcb_get_keyboard_mapping_reply_t> m_mapping;
    quint8 m_minKeycode = 0;
    int m_count = 0;
};

// One look-up on a mapping of its own.
std::optional<Place> find(xcb_connection_t* connection, quint32 keysym);

} // namespace XcbKeyboardMapping
