#include "platform/linux/x11/X11KeyboardHold.h"

#include "platform/Log.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#define explicit explicit_ // xkb.h names a struct member "explicit"
#include <xcb/xkb.h>
#undef explicit

namespace {

using Xcb::own;

constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Rows of the modifier mapping: Shift, Lock, Control, Mod1 ... Mod5. Lock and Mod2 (Num Lock) lock.
constexpr int lockRow = 1;
constexpr int numLockRow = 4;

using Clock = std::chrono::steady_clock;

} // namespace

X11KeyboardHold::X11KeyboardHold()
{
    Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present)
        return;
    // Held keys then repeat as presses only, never as release + press pairs: a held Tab stays one press.
    const auto xkb = own(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    if (!xkb || !xkb->supported)
        return;
    const auto flags =
        own(xcb_xkb_per_client_flags_reply(c,
                                           xcb_xkb_per_client_flags(c,
                                                                    XCB_XKB_ID_USE_CORE_KBD,
                                                                    XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                                    XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                                    0,
                                                                    0,
                                                                    0),
                                           nullptr));
    if (!flags || !(flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT))
        return;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    m_connection = std::move(connection);
    m_serving = true;
    m_thread = std::thread([this] { serve(); });
}

X11KeyboardHold::~X11KeyboardHold()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
}

void X11KeyboardHold::wake()
{
    const quint64 one = 1;
    // A full counter still wakes the thread: nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void X11KeyboardHold::roundTrip()
{
    xcb_connection_t* c = m_connection.get();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11KeyboardHold::take(quint8 keycode)
{
    if (!m_connection)
        return false;
    xcb_connection_t* c = m_connection.get();
    const std::lock_guard lock(m_mutex);
    if (!m_serving)
        return false;
    if (m_taken.contains(keycode))
        return true;
    xcb_void_cookie_t cookies[std::size(lockVariants)];
    for (std::size_t i = 0; i < std::size(lockVariants); ++i) {
        // Synchronous: from the press on the server keeps every key until this thread has the keyboard.
        cookies[i] =
            xcb_grab_key_checked(c, 0, m_root, lockVariants[i], keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    }
    bool taken = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (own(xcb_request_check(c, cookie)))
            taken = true;
    }
    // The checks may have read events the hold's thread is waiting for.
    wake();
    if (taken) {
        // A key half taken would be ours only with some lock states.
        ungrabTaken(keycode);
        xcb_flush(c);
        return false;
    }
    m_taken.insert(keycode);
    return true;
}

void X11KeyboardHold::leave(quint8 keycode)
{
    if (!m_connection)
        return;
    const std::lock_guard lock(m_mutex);
    if (!m_taken.remove(keycode))
        return;
    // Its presses from now on reach the application.
    m_unclaimedPress.reset();
    ungrabTaken(keycode);
    roundTrip();
    wake();
}

void X11KeyboardHold::grabTaken(quint8 keycode)
{
    for (const quint16 variant : lockVariants)
        xcb_grab_key(m_connection.get(), 0, m_root, variant, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
}

void X11KeyboardHold::ungrabTaken(quint8 keycode)
{
    for (const quint16 variant : lockVariants)
        xcb_ungrab_key(m_connection.get(), keycode, m_root, variant);
}

void X11KeyboardHold::release()
{
    if (!m_connection)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_releaseAsked = true;
    }
    wake();
}

bool X11KeyboardHold::isHolding() const
{
    const std::lock_guard lock(m_mutex);
    return m_hold.has_value();
}

bool X11KeyboardHold::typeThrough(const QList<FakeKey>& keys)
{
    if (!m_connection)
        return false;
    xcb_connection_t* c = m_connection.get();
    const std::lock_guard lock(m_mutex);
    if (!m_hold || m_hold->lost)
        return false;
    // One batch: the server handles each request after the keys that came before it, and XTest's keys
    // before the next request, so the grab is back before any key the user types after them.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    for (const FakeKey& key : keys)
        xcb_test_fake_input(
            c, key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const auto grabbed = own(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS)
        m_hold->lost = true;
    m_hold->typedThrough = Clock::now();
    wake();
    return true;
}

void X11KeyboardHold::serve()
{
    xcb_connection_t* c = m_connection.get();
    pollfd descriptors[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (true) {
        bool releaseAsked = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            releaseAsked = std::exchange(m_releaseAsked, false);
        }
        // A press the server handled before the release was asked for has reached us by the reply.
        if (releaseAsked)
            roundTrip();
        std::optional<std::chrono::milliseconds> timeout;
        {
            const std::lock_guard lock(m_mutex);
            handleReceived();
            if (releaseAsked && m_hold)
                m_hold->released = true;
            if (m_hold && over())
                end();
            timeout = untilNextBound();
        }
        if (xcb_connection_has_error(c))
            break;
        const int ms = timeout ? int(std::max<qint64>(timeout->count(), 0)) + 1 : -1;
        if (::poll(descriptors, 2, ms) < 0 && errno != EINTR)
            break;
        if (descriptors[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
    }
    const std::lock_guard lock(m_mutex);
    m_serving = false;
    if (xcb_connection_has_error(c))
        return;
    if (m_hold) {
        Log::line(lcPlatform(), QStringLiteral("🔴 Quitting: the keyboard was given back before the paste was over"));
        end();
    }
    // With nobody left to answer it, a press of a taken key would stop the keyboard for good.
    for (const quint8 keycode : std::as_const(m_taken))
        ungrabTaken(keycode);
    m_taken.clear();
    xcb_flush(c);
}

void X11KeyboardHold::handleReceived()
{
    while (const auto event = own(xcb_poll_for_event(m_connection.get()))) {
        // Press and release share their layout.
        handle(event->response_type & 0x7f, reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail);
    }
}

bool X11KeyboardHold::claimPress(quint8 keycode)
{
    if (!m_connection)
        return false;
    const std::lock_guard lock(m_mutex);
    if (!m_serving)
        return false;
    // The monitors' report of the press came after the server had sent it to us: by the reply it is here,
    // and it is taken now, while the key is still ours; read after a leave() it would go on to the application.
    roundTrip();
    handleReceived();
    wake();
    if (m_unclaimedPress != keycode)
        return false;
    m_unclaimedPress.reset();
    return true;
}

void X11KeyboardHold::handle(quint8 type, quint8 keycode)
{
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    if (!m_hold) {
        if (type == XCB_KEY_PRESS && m_taken.contains(keycode)) {
            m_unclaimedPress = keycode;
            begin(keycode);
            return;
        }
        // Typed as a hold ended, or the press of a key left meanwhile (whose grab is still on until it goes
        // up): it goes on to the application.
        xcb_connection_t* c = m_connection.get();
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        return;
    }
    m_hold->keys.add(keycode, type == XCB_KEY_PRESS);
}

void X11KeyboardHold::begin(quint8 keycode)
{
    xcb_connection_t* c = m_connection.get();
    // The server gave us the keyboard until the key goes up and stopped there: a grab of our own keeps it
    // past that and lets the keys come, to us.
    const auto grabbed = own(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
        xcb_flush(c);
        return;
    }
    m_hold.emplace(keycode);
}

Clock::time_point X11KeyboardHold::pasteDeadline() const
{
    const Clock::time_point latest = m_hold->began + bound;
    return m_hold->typedThrough ? std::min(latest, *m_hold->typedThrough + takeBound) : latest;
}

bool X11KeyboardHold::over() const
{
    const Clock::time_point now = Clock::now();
    if (m_hold->lost)
        return true;
    if (!m_hold->released && now < pasteDeadline())
        return false;
    return !m_hold->keys.beginningKeyDown() || now >= m_hold->began + heldKeyBound;
}

std::optional<std::chrono::milliseconds> X11KeyboardHold::untilNextBound() const
{
    if (!m_hold)
        return std::nullopt;
    const Clock::time_point now = Clock::now();
    const Clock::time_point next =
        (!m_hold->released && now < pasteDeadline()) ? pasteDeadline() : m_hold->began + heldKeyBound;
    return std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
}

void X11KeyboardHold::end()
{
    xcb_connection_t* c = m_connection.get();
    if (!m_hold->released) {
        Log::line(lcPlatform(),
                  QStringLiteral("🔴 The keyboard was given back before the paste was over: %1 keys typed meanwhile "
                                 "go in now")
                      .arg(m_hold->keys.pressCount()));
    }
    QSet<int> modifiers;
    QSet<int> locks;
    if (const auto mapping = own(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr))) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perRow = mapping->keycodes_per_modifier;
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mapping.get()); ++i) {
            if (!codes[i])
                continue;
            modifiers.insert(codes[i]);
            if (i / perRow == lockRow || i / perRow == numLockRow)
                locks.insert(codes[i]);
        }
    }
    const QList<HeldKeys::Key> keys = m_hold->keys.replay(modifiers, locks);
    // A taken key typed again must not begin another hold.
    QSet<quint8> passing;
    for (const HeldKeys::Key& key : keys) {
        if (key.press && m_taken.contains(quint8(key.code)))
            passing.insert(quint8(key.code));
    }
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    for (const quint8 keycode : passing)
        ungrabTaken(keycode);
    for (const HeldKeys::Key& key : keys) {
        xcb_test_fake_input(
            c, key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, quint8(key.code), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    for (const quint8 keycode : passing)
        grabTaken(keycode);
    roundTrip();
    m_hold.reset();
}
