// Another program holding CLIPBOARD with a text, which stops (SIGSTOP to itself) where a test wants it
// to: never (a test stops it from outside), as soon as it is asked for anything, or in the middle of
// handing the text over in parts (ICCCM's INCR), after the first part.
//
//   tav_stopping_clipboard_owner TEXT [--stop-when-asked | --stop-mid-transfer]
//
// Prints "owned" once it holds the clipboard, and "stopping" just before it stops.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {

enum class Stop
{
    never,
    whenAsked,
    midTransfer,
};

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
std::unique_ptr<T, FreeDeleter> own(T* pointer)
{
    return std::unique_ptr<T, FreeDeleter>(pointer);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

void stopHere()
{
    std::puts("stopping");
    std::fflush(stdout);
    std::raise(SIGSTOP);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const std::string text = argv[1];
    Stop stop = Stop::never;
    if (argc > 2 && std::strcmp(argv[2], "--stop-when-asked") == 0)
        stop = Stop::whenAsked;
    else if (argc > 2 && std::strcmp(argv[2], "--stop-mid-transfer") == 0)
        stop = Stop::midTransfer;

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t incr = atom(c, "INCR");

    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    const auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    if (!owner || owner->owner != window)
        return 1;
    std::puts("owned");
    std::fflush(stdout);

    // The property a transfer in parts goes to, once the requestor has deleted the announcement.
    xcb_window_t partRequestor = XCB_NONE;
    xcb_atom_t partProperty = XCB_NONE;
    while (const auto event = own(xcb_wait_for_event(c))) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR)
            return 0;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window != partRequestor || notify->atom != partProperty || notify->state != XCB_PROPERTY_DELETE)
                continue;
            // Half of the text, then nothing more: the requestor waits for the next part.
            xcb_change_property(
                c, XCB_PROP_MODE_REPLACE, partRequestor, partProperty, utf8, 8, uint32_t(text.size() / 2), text.data());
            xcb_flush(c);
            stopHere();
            continue;
        }
        if (type != XCB_SELECTION_REQUEST)
            continue;
        if (stop == Stop::whenAsked)
            stopHere();
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = request->property;
        if (request->target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(
                c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, XCB_ATOM_ATOM, 32, 2, offered);
        } else if (request->target == utf8 && stop == Stop::midTransfer) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
            const uint32_t size = uint32_t(text.size());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr, 32, 1, &size);
            partRequestor = request->requestor;
            partProperty = request->property;
        } else if (request->target == utf8) {
            xcb_change_property(c,
                                XCB_PROP_MODE_REPLACE,
                                request->requestor,
                                request->property,
                                utf8,
                                8,
                                uint32_t(text.size()),
                                text.data());
        } else {
            notify.property = XCB_NONE;
        }
        xcb_send_event(c, 0, request->requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    }
    return 0;
}
