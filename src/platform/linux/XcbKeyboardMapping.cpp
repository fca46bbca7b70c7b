#include "XcbKeyboardMapping.h"

#include "XcbOwnership.h"

#include <algorithm>
#include <xcb/xcb.h>

std::optional<XcbKeyboardMapping::Place> XcbKeyboardMapping::find(xcb_connection_t* connection, quint32 keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = Xcb::own(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!mapping)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int level = 0; level < std::min(perKey, 2); ++level) {
        for (int i = 0; i < count; ++i) {
            if (syms[i * perKey + level] == keysym)
                return Place{quint8(setup->min_keycode + i), level == 1};
        }
    }
    return std::nullopt;
}
