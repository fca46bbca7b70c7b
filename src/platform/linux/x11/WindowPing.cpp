#include "platform/linux/x11/WindowPing.h"

#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <poll.h>
#include <xcb/xcb.h>

namespace WindowPing {

namespace {

using Xcb::own;

constexpr int pollMs = 20;

bool takesPings(xcb_connection_t* c, quint32 window, quint32 protocols, quint32 ping)
{
    const auto reply =
        own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == ping)
            return true;
    }
    return false;
}

} // namespace

std::optional<bool> answered(quint32 window, std::chrono::milliseconds bound, const std::function<bool()>& giveUp)
{
    const Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = connection.get();
    if (!window || xcb_connection_has_error(c))
        return false;
    const quint32 protocols = Xcb::atom(c, "WM_PROTOCOLS");
    const quint32 ping = Xcb::atom(c, "_NET_WM_PING");
    if (!protocols || !ping || !takesPings(c, window, protocols, ping))
        return std::nullopt;
    // The answer goes to the root window for the window manager; anyone listening to the root's
    // substructure hears it too.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Told apart from the window manager's own pings by a stamp of ours.
    const quint32 stamp = 0x7a7a0000u | (window & 0xffffu);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    const QDeadlineTimer deadline(bound);
    while (!deadline.hasExpired() && !(giveUp && giveUp())) {
        while (const auto event = own(xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (answer->type == protocols && answer->data.data32[0] == ping && answer->data.data32[1] == stamp
                && answer->data.data32[2] == window)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, int(std::min<qint64>(pollMs, std::max<qint64>(deadline.remainingTime(), 0))));
    }
    return false;
}

} // namespace WindowPing
