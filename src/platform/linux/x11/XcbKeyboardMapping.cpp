#include "platform/linux/x11/XcbKeyboardMapping.h"

#include <algorithm>
#include <xcb/xcb.h>

XcbKeyboardMapping::Snapshot::Snapshot(xcb_connection_t* connection)
    : m_mapping(nullptr, &std::free)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    m_minKeycode = setup->min_keycode;
    m_count = setup->max_keycode - setup->min_keycode + 1;
    m_mapping = Xcb::own(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, m_count), nullptr));
}

std::optional<XcbKeyboardMapping::Place> XcbKeyboardMapping::Snapshot::find(quint32 keysym) const
{
    if (!m_mapping)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m_mapping.get());
    const int perKey = m_mapping->keysyms_per_keycode;
    for (int level = 0; level < std::min(perKey, 2); ++level) {
        for (int i = 0; i < m_count; ++i) {
            if (syms[i * perKey + level] == keysym)
                return Place{quint8(m_minKeycode + i), level == 1};
        }
    }
    return std::nullopt;
}

std::optional<XcbKeyboardMapping::Place> XcbKeyboardMapping::find(xcb_connection_t* connection, quint32 keysym)
{
    return Snapshot(connection).find(keysym);
}
