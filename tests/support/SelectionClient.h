/* What each small X client of the tests that holds a selection does alike: an atom, a window to hold the
 * selection with, taking the selection, the notify that answers a request, and a message to its own event
 * loop. In the language C and C++ share: the C programs include it too. */
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

/* The atom of the name; XCB_ATOM_NONE when the server did not answer. */
static inline xcb_atom_t selectionClientAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t value = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
    free(reply);
    return value;
}

/* An input-only window of 1x1 on the first screen, never mapped, with the events of the mask (0: none). */
static inline xcb_window_t selectionClientWindow(xcb_connection_t* c, uint32_t eventMask)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c,
                      0,
                      window,
                      screen->root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      0,
                      eventMask ? XCB_CW_EVENT_MASK : 0,
                      eventMask ? &eventMask : NULL);
    return window;
}

/* Makes the window the selection's owner; nonzero once the server names it as the owner. */
static inline int selectionClientTake(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection)
{
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), NULL);
    const int owned = reply && reply->owner == window;
    free(reply);
    return owned;
}

/* The answer to the request, naming the property the data was put in (XCB_NONE: refused). */
static inline xcb_selection_notify_event_t selectionClientNotify(const xcb_selection_request_event_t* request,
                                                                 xcb_atom_t property)
{
    xcb_selection_notify_event_t notify;
    memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    return notify;
}

/* Sends the answer to its requestor, at once. */
static inline void selectionClientSend(xcb_connection_t* c, const xcb_selection_notify_event_t* notify)
{
    xcb_send_event(c, 0, notify->requestor, XCB_EVENT_MASK_NO_EVENT, (const char*)notify);
    xcb_flush(c);
}

/* A client message of the type to the window, read by the client's own event loop: to stop or to wake it. */
static inline void selectionClientSendToSelf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type)
{
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
    xcb_flush(c);
}
