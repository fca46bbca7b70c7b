/* A small clipboard manager, as many desktops run one, to paste against.
 *   reown:  copies each new text on the clipboard (not one marked x-kde-passwordManagerHint) and takes the
 *           clipboard back with its last copy whenever the clipboard is left without an owner.
 *   mirror: copies every new text, marked or not, and at once takes the clipboard with it.
 * Prints "ready" once it watches the clipboard. Serves TARGETS and UTF8_STRING. */

#include "SelectionClient.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

static xcb_connection_t* c;
static xcb_window_t window;
static xcb_atom_t clipboard, utf8, targets, hint, property;
static char* copy;
static uint32_t copyLength;
static int mirror;

static void take(void)
{
    if (!copy)
        return;
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
}

static void ask(xcb_atom_t target, xcb_timestamp_t time)
{
    xcb_convert_selection(c, window, clipboard, target, property, time);
    xcb_flush(c);
}

static void answered(const xcb_selection_notify_event_t* notify)
{
    if (notify->property == XCB_NONE)
        return;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_ATOM_ANY, 0, 1 << 20), NULL);
    if (!reply)
        return;
    const int length = xcb_get_property_value_length(reply);
    const void* value = xcb_get_property_value(reply);
    if (notify->target == targets) {
        const xcb_atom_t* offered = value;
        int marked = 0;
        for (int i = 0; i < length / 4; ++i)
            marked |= offered[i] == hint;
        if (!marked)
            ask(utf8, notify->time);
    } else if (notify->target == utf8) {
        free(copy);
        copy = malloc(length + 1);
        memcpy(copy, value, length);
        copyLength = length;
        if (mirror)
            take();
    }
    free(reply);
}

static void serve(const xcb_selection_request_event_t* request)
{
    xcb_selection_notify_event_t notify = selectionClientNotify(request, XCB_NONE);
    const xcb_atom_t into = request->property != XCB_NONE ? request->property : request->target;
    if (copy && request->target == targets) {
        const xcb_atom_t offered[] = {targets, utf8};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, into, XCB_ATOM_ATOM, 32, 2, offered);
        notify.property = into;
    } else if (copy && request->target == utf8) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, into, utf8, 8, copyLength, copy);
        notify.property = into;
    }
    selectionClientSend(c, &notify);
}

int main(int argc, char** argv)
{
    if (argc != 2 || (strcmp(argv[1], "reown") && strcmp(argv[1], "mirror"))) {
        fprintf(stderr, "usage: %s reown|mirror\n", argv[0]);
        return 2;
    }
    mirror = !strcmp(argv[1], "mirror");
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    window = selectionClientWindow(c, 0);
    clipboard = selectionClientAtom(c, "CLIPBOARD");
    utf8 = selectionClientAtom(c, "UTF8_STRING");
    targets = selectionClientAtom(c, "TARGETS");
    hint = selectionClientAtom(c, "x-kde-passwordManagerHint");
    property = selectionClientAtom(c, "_TAV_MANAGER_COPY");
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), NULL);
    if (!version)
        return 1;
    free(version);
    xcb_xfixes_select_selection_input(c,
                                      window,
                                      clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const uint8_t xfixesEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("ready\n");
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const xcb_xfixes_selection_notify_event_t* notify = (const xcb_xfixes_selection_notify_event_t*)event;
            if (notify->owner == XCB_NONE)
                take();
            else if (notify->owner != window)
                ask(mirror ? utf8 : targets, notify->selection_timestamp);
        } else if (type == XCB_SELECTION_NOTIFY) {
            answered((const xcb_selection_notify_event_t*)event);
        } else if (type == XCB_SELECTION_REQUEST) {
            serve((const xcb_selection_request_event_t*)event);
        }
        free(event);
    }
    return 0;
}
