#include "platform/linux/x11/X11HotkeyFacility.h"

#include "platform/HotkeyBinding.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/linux/x11/X11KeyCodes.h"
#include "platform/linux/x11/X11KeyboardHold.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbKeyboardMapping.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <xcb/xcb.h>
#define explicit explicit_ // xkb.h names a struct member "explicit"
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace {

using Xcb::own;

constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 ignoredModifiers = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

quint16 x11Modifiers(int carbonModifiers)
{
    quint16 mask = 0;
    if (carbonModifiers & KeyCodes::CarbonModifier::command)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & KeyCodes::CarbonModifier::option)
        mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & KeyCodes::CarbonModifier::control)
        mask |= XCB_MOD_MASK_4;
    if (carbonModifiers & KeyCodes::CarbonModifier::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

// The keysym of a key's meaning; 0 for keys this table does not know.
quint32 keysym(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key) - Qt::Key_A + 'a';
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key); // Latin-1 keysyms equal their characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    default:
        return 0;
    }
}

QString describe(int carbonKeyCode, int carbonModifiers)
{
    const QString text = HotkeyBinding{carbonKeyCode, carbonModifiers}.description();
    return text.isEmpty() ? QStringLiteral("key code %1").arg(carbonKeyCode) : text;
}

} // namespace

X11HotkeyFacility::X11HotkeyFacility(std::shared_ptr<X11KeyboardHold> hold, QObject* parent)
    : HotkeyFacility(parent)
    , m_hold(hold ? std::move(hold) : std::make_shared<X11KeyboardHold>())
{
    m_connection = X11WindowProperties::guiConnection();
    if (!m_connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    m_root = xcb_setup_roots_iterator(setup).data->root;
    // Held keys then repeat as presses only, never as release + press pairs.
    xcb_xkb_per_client_flags(m_connection,
                             XCB_XKB_ID_USE_CORE_KBD,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             0,
                             0,
                             0);
    // Qt follows the keymap through XKB events on this connection; they tell us to move our grabs too.
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id); xkb && xkb->present)
        m_xkbFirstEvent = xkb->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyFacility::~X11HotkeyFacility()
{
    for (const Grab& key : std::as_const(m_grabbedKeys))
        m_hold->leave(key.keycode);
    // Once the application object is gone, so is its X connection, and with it every grab.
    if (!m_connection || !qGuiApp)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Hotkey& hotkey : std::as_const(m_hotkeys))
        ungrab(hotkey.grab);
    xcb_flush(m_connection);
}

std::optional<X11HotkeyFacility::Grab> X11HotkeyFacility::grabFor(int carbonKeyCode, int carbonModifiers) const
{
    if (!m_connection)
        return std::nullopt;
    std::optional<quint8> keycode;
    const std::optional<Qt::Key> key = KeyCodes::qtKey(carbonKeyCode);
    const quint32 sym = key ? keysym(*key) : 0;
    if (sym) {
        if (const auto place = XcbKeyboardMapping::find(m_connection, sym))
            keycode = place->keycode;
    }
    if (!keycode) {
        // A key the layout does not produce: its position.
        if (const auto physical = X11KeyCodes::x11KeyCode(carbonKeyCode))
            keycode = quint8(*physical);
    }
    if (!keycode)
        return std::nullopt;
    return Grab{*keycode, x11Modifiers(carbonModifiers)};
}

bool X11HotkeyFacility::registerHotkey(int id, int carbonKeyCode, int carbonModifiers)
{
    unregisterHotkey(id);
    const std::optional<Grab> wanted = grabFor(carbonKeyCode, carbonModifiers);
    if (!wanted)
        return false;
    // Two ids on one combination would fight over one grab: the second counts as taken too.
    bool ok = true;
    for (const Hotkey& other : std::as_const(m_hotkeys))
        ok = ok && !(other.grab == *wanted);
    ok = ok && grab(*wanted);
    if (!ok) {
        const QString description = describe(carbonKeyCode, carbonModifiers);
        if (!m_reportedTaken.contains(description)) {
            m_reportedTaken.insert(description);
            Log::warning(lcPlatform(),
                         QStringLiteral("Global hotkey %1 is taken by another application").arg(description));
        }
        return false;
    }
    m_hotkeys.insert(id, Hotkey{*wanted, carbonKeyCode, carbonModifiers, false});
    return true;
}

void X11HotkeyFacility::unregisterHotkey(int id)
{
    const auto it = m_hotkeys.find(id);
    if (it == m_hotkeys.end())
        return;
    ungrab(it->grab);
    // A round trip: once this returns the combination is free for others.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    m_hotkeys.erase(it);
}

bool X11HotkeyFacility::grabKey(int carbonKeyCode)
{
    if (m_grabbedKeys.contains(carbonKeyCode))
        return true;
    const std::optional<Grab> wanted = grabFor(carbonKeyCode, 0);
    if (!wanted || !m_hold->take(wanted->keycode))
        return false;
    m_grabbedKeys.insert(carbonKeyCode, *wanted);
    return true;
}

void X11HotkeyFacility::ungrabKey(int carbonKeyCode)
{
    const auto it = m_grabbedKeys.constFind(carbonKeyCode);
    if (it == m_grabbedKeys.constEnd())
        return;
    m_hold->leave(it->keycode);
    m_grabbedKeys.erase(it);
}

bool X11HotkeyFacility::tookPress(int carbonKeyCode)
{
    const auto it = m_grabbedKeys.constFind(carbonKeyCode);
    return it != m_grabbedKeys.constEnd() && m_hold->claimPress(it->keycode);
}

bool X11HotkeyFacility::grab(const Grab& grab)
{
    xcb_void_cookie_t cookies[std::size(lockVariants)];
    for (std::size_t i = 0; i < std::size(lockVariants); ++i) {
        cookies[i] = xcb_grab_key_checked(m_connection,
                                          1,
                                          m_root,
                                          grab.modifiers | lockVariants[i],
                                          grab.keycode,
                                          XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC);
    }
    // BadAccess (another client holds it) or any other refusal: the hotkey is unusable either way.
    bool taken = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (own(xcb_request_check(m_connection, cookie)))
            taken = true;
    }
    if (taken) {
        // Drop the variants we did get: a half-grabbed hotkey would work only with some lock states.
        // Ungrabbing a variant another client holds does nothing to that client's grab.
        ungrab(grab);
        xcb_flush(m_connection);
    }
    return !taken;
}

void X11HotkeyFacility::ungrab(const Grab& grab)
{
    for (const quint16 variant : lockVariants)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
}

bool X11HotkeyFacility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || (m_hotkeys.isEmpty() && m_grabbedKeys.isEmpty()))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    // An XKB event keeps its kind in the byte after the response type.
    const bool keymapChanged = type == XCB_MAPPING_NOTIFY
        || (m_xkbFirstEvent && type == m_xkbFirstEvent
            && (event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XCB_XKB_MAP_NOTIFY));
    if (keymapChanged) {
        // Another layout may put the keys elsewhere; grab them where they are now, once Qt has seen it too.
        QMetaObject::invokeMethod(this, &X11HotkeyFacility::regrabAll, Qt::QueuedConnection);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // While one of our own windows has the keyboard the grab reports the key on that window, not on the
    // root: the hotkey still counts (it closes the prompt panel it opened).
    if (key->root != m_root)
        return false;
    if (type == XCB_KEY_PRESS) {
        const quint16 state = key->state & ~ignoredModifiers & 0xff;
        for (Hotkey& hotkey : m_hotkeys) {
            if (hotkey.grab.keycode == key->detail && hotkey.grab.modifiers == state) {
                hotkey.pressed = true; // a repeat finds it pressed already and changes nothing
                return true;
            }
        }
        return false;
    }
    // The modifiers may already be up when the main key is: match the release by key alone.
    for (auto it = m_hotkeys.begin(); it != m_hotkeys.end(); ++it) {
        if (it->grab.keycode == key->detail && it->pressed) {
            it->pressed = false;
            const int id = it.key();
            Q_EMIT hotkeyReleased(id);
            return true;
        }
    }
    return false;
}

bool X11HotkeyFacility::isHotkeyDown() const
{
    return std::any_of(m_hotkeys.cbegin(), m_hotkeys.cend(), [](const Hotkey& hotkey) { return hotkey.pressed; });
}

void X11HotkeyFacility::regrabAll()
{
    // XKB also announces a "new keyboard" whenever input switches between devices (a real keyboard,
    // XTest): only a hotkey whose key really moved is grabbed again.
    const QList<int> keys = m_grabbedKeys.keys();
    for (const int key : keys) {
        if (grabFor(key, 0) != m_grabbedKeys.value(key)) {
            ungrabKey(key);
            grabKey(key);
        }
    }
    const QHash<int, Hotkey> hotkeys = m_hotkeys;
    for (auto it = hotkeys.cbegin(); it != hotkeys.cend(); ++it) {
        const std::optional<Grab> wanted = grabFor(it->carbonKeyCode, it->carbonModifiers);
        if (wanted && *wanted == it->grab)
            continue;
        registerHotkey(it.key(), it->carbonKeyCode, it->carbonModifiers);
    }
}
