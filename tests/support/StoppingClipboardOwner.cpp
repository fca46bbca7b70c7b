// Another program holding CLIPBOARD with a text, which stops (SIGSTOP to itself) where a test wants it
// to: never (a test stops it from outside), as soon as it is asked for anything, or in the middle of
// handing the text over in parts (ICCCM's INCR), after the first part.
//
//   tav_stopping_clipboard_owner TEXT [--stop-when-asked | --stop-mid-transfer]
//
// Prints "owned" once it holds the clipboard, and "stopping" just before it stops.

#include "SelectionClient.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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
    const xcb_window_t window = selectionClientWindow(c, 0);
    const xcb_atom_t clipboard = selectionClientAtom(c, "CLIPBOARD");
    const xcb_atom_t targets = selectionClientAtom(c, "TARGETS");
    const xcb_atom_t utf8 = selectionClientAtom(c, "UTF8_STRING");
    const xcb_atom_t incr = selectionClientAtom(c, "INCR");

    if (!selectionClientTake(c, window, clipboard))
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
        xcb_selection_notify_event_t notify = selectionClientNotify(request, request->property);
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
        selectionClientSend(c, &notify);
    }
    return 0;
}
