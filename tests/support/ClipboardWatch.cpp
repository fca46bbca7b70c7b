#include "support/ClipboardWatch.h"

#include <QDeadlineTimer>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

struct ClipboardWatch::Connection
{
    xcb_connection_t* xcb = nullptr;
    uint8_t firstEvent = 0;
    ~Connection()
    {
        if (xcb)
            xcb_disconnect(xcb);
    }
};

ClipboardWatch::ClipboardWatch()
    : m_connection(std::make_unique<Connection>())
{
    int screenNumber = 0;
    m_connection->xcb = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t* xcb = m_connection->xcb;
    if (xcb_connection_has_error(xcb))
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    m_connection->firstEvent = extension->first_event;
    std::free(xcb_xfixes_query_version_reply(xcb, xcb_xfixes_query_version(xcb, 5, 0), nullptr));
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, 9, "CLIPBOARD"), nullptr);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    if (atom) {
        xcb_xfixes_select_selection_input(
            xcb, screens.data->root, atom->atom, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(atom);
    }
    // Selected before the constructor returns: a change after it is counted.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
}

ClipboardWatch::~ClipboardWatch() = default;

int ClipboardWatch::changes()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection->xcb)) {
        if ((event->response_type & 0x7f) == m_connection->firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            ++m_changes;
        std::free(event);
    }
    return m_changes;
}

bool ClipboardWatch::waitForChangesBeyond(int seen, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (changes() <= seen) {
        if (deadline.hasExpired() || xcb_connection_has_error(m_connection->xcb))
            return false;
        pollfd descriptor{xcb_get_file_descriptor(m_connection->xcb), POLLIN, 0};
        ::poll(&descriptor, 1, int(deadline.remainingTime()));
    }
    return true;
}
