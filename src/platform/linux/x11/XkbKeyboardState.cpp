#include "platform/linux/x11/XkbKeyboardState.h"

#include "platform/EventMonitors.h"

#include <algorithm>
#include <xcb/xcb.h>
#define explicit explicit_ // xkb.h names a struct member "explicit"
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// The layout of every XKB event's head.
struct XkbAnyEvent
{
    quint8 responseType;
    quint8 xkbType;
    quint16 sequence;
    xcb_timestamp_t time;
    quint8 deviceID;
};

} // namespace

void XkbKeyboardState::Deleter::operator()(xkb_context* context) const
{
    xkb_context_unref(context);
}
void XkbKeyboardState::Deleter::operator()(xkb_keymap* keymap) const
{
    xkb_keymap_unref(keymap);
}
void XkbKeyboardState::Deleter::operator()(xkb_state* state) const
{
    xkb_state_unref(state);
}

XkbKeyboardState::XkbKeyboardState() = default;
XkbKeyboardState::~XkbKeyboardState() = default;

bool XkbKeyboardState::setUp(xcb_connection_t* connection)
{
    m_connection = connection;
    quint16 major = 0;
    quint16 minor = 0;
    quint8 baseError = 0;
    if (!xkb_x11_setup_xkb_extension(m_connection,
                                     XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     &major,
                                     &minor,
                                     &m_firstEvent,
                                     &baseError))
        return false;
    m_device = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (m_device < 0)
        return false;
    m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!m_context || !reloadKeymap())
        return false;

    constexpr quint16 events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr quint16 mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
        | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
        | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    // Only the layout (group) is followed from the state; the modifiers come with the keys.
    details.affectState =
        XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = details.affectState;
    xcb_xkb_select_events_aux(m_connection, m_device, events, 0, 0, mapParts, mapParts, &details);
    return true;
}

bool XkbKeyboardState::reloadKeymap()
{
    std::unique_ptr<xkb_keymap, Deleter> keymap(
        xkb_x11_keymap_new_from_device(m_context.get(), m_connection, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return false;
    std::unique_ptr<xkb_state, Deleter> state(xkb_x11_state_new_from_device(keymap.get(), m_connection, m_device));
    if (!state)
        return false;
    m_keymap = std::move(keymap);
    m_state = std::move(state);
    computeKeyModifiers();
    return true;
}

void XkbKeyboardState::handleEvent(const void* event)
{
    const auto* any = static_cast<const XkbAnyEvent*>(event);
    if (!m_state || any->deviceID != m_device)
        return;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        // A failed reload keeps the previous keymap: better old characters than none.
        reloadKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(event);
        xkb_state_update_mask(m_state.get(),
                              state->baseMods,
                              state->latchedMods,
                              state->lockedMods,
                              state->baseGroup,
                              state->latchedGroup,
                              state->lockedGroup);
        break;
    }
    default:
        break;
    }
}

quint64 XkbKeyboardState::modifierFlagsOf(int x11KeyCode) const
{
    if (x11KeyCode < 0 || x11KeyCode >= int(m_keyModifiers.size()))
        return 0;
    return m_keyModifiers[std::size_t(x11KeyCode)];
}

void XkbKeyboardState::computeKeyModifiers()
{
    m_keyModifiers.fill(0);
    // What the server does with the key: a key pressed alone on a fresh state shows the modifiers its
    // action sets, whatever its symbol (a Caps Lock made a Control counts as one).
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(m_keymap.get()), 0);
    const xkb_keycode_t last =
        std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap.get()), xkb_keycode_t(m_keyModifiers.size() - 1));
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        std::unique_ptr<xkb_state, Deleter> probe(xkb_state_new(m_keymap.get()));
        if (!probe)
            return;
        xkb_state_update_key(probe.get(), keycode, XKB_KEY_DOWN);
        const auto sets = [&probe](const char* name) {
            return xkb_state_mod_name_is_active(probe.get(), name, XKB_STATE_MODS_DEPRESSED) > 0;
        };
        quint64 flags = 0;
        if (sets(XKB_MOD_NAME_CTRL))
            flags |= ModifierFlag::command;
        if (sets(XKB_MOD_NAME_ALT))
            flags |= ModifierFlag::option;
        if (sets(XKB_MOD_NAME_LOGO))
            flags |= ModifierFlag::control;
        if (sets(XKB_MOD_NAME_SHIFT))
            flags |= ModifierFlag::shift;
        // ISO_Level3_Shift (AltGr) sets the third-level modifier, Mod5 in the keymaps X ships.
        if (sets("Mod5"))
            flags |= ModifierFlag::altGraph;
        m_keyModifiers[keycode] = flags;
    }
}

QString XkbKeyboardState::charactersIgnoringModifiers(int x11KeyCode, bool shift) const
{
    if (!m_state)
        return {};
    // Only Shift counts, as in the platform whose vocabulary the logic speaks.
    const xkb_keycode_t keycode = static_cast<xkb_keycode_t>(x11KeyCode);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return {};
    xkb_level_index_t level = 0;
    if (shift && xkb_keymap_num_levels_for_key(m_keymap.get(), keycode, layout) > 1)
        level = 1;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), keycode, layout, level, &syms);
    QString text;
    for (int i = 0; i < count; ++i) {
        char utf8[16] = {};
        if (xkb_keysym_to_utf8(syms[i], utf8, sizeof utf8) > 0)
            text += QString::fromUtf8(utf8);
    }
    return text;
}
