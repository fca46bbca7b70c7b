#include "XEventWatch.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace DesktopBench {

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter
{
    void operator()(void* pointer) const { free(pointer); }
};

template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeDeleter>;

} // namespace

XEventWatch::XEventWatch()
{
    m_connection = xcb_connect(nullptr, nullptr);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeWindow = atom("_NET_ACTIVE_WINDOW");
    m_pid = atom("_NET_WM_PID");
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

XEventWatch::~XEventWatch()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t XEventWatch::atom(const char* name)
{
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

qint64 XEventWatch::pidOf(xcb_window_t window)
{
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

bool XEventWatch::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& handle,
                               std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            if (handle(*event))
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection))
            return false;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}

bool XEventWatch::waitForActiveWindow(const std::function<bool()>& holds, std::chrono::milliseconds timeout)
{
    if (holds())
        return true;
    return waitForEvent(
        [this, &holds](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == m_activeWindow && holds();
        },
        timeout);
}

bool XEventWatch::isViewable(xcb_window_t window)
{
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XEventWatch::hasViewableWindowOf(xcb_window_t window, qint64 pid, int depth)
{
    if (depth > 6)
        return false;
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if ((pidOf(children[i]) == pid && isViewable(children[i])) || hasViewableWindowOf(children[i], pid, depth + 1))
            return true;
    }
    return false;
}

bool XEventWatch::waitForViewableWindowOf(qint64 pid, std::chrono::milliseconds timeout)
{
    // Windows made before the first event we read are looked at once; later ones report their own mapping.
    if (hasViewableWindowOf(m_root, pid, 0))
        return true;
    return waitForEvent(
        [this, pid](const xcb_generic_event_t& event) {
            xcb_window_t window = XCB_NONE;
            switch (event.response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                window = reinterpret_cast<const xcb_create_notify_event_t&>(event).window;
                const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
                break;
            }
            case XCB_MAP_NOTIFY:
                window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
                break;
            default:
                return false;
            }
            return pidOf(window) == pid && isViewable(window);
        },
        timeout);
}

} // namespace DesktopBench
