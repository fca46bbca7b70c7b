#include "platform/linux/x11/XcbHiddenWindow.h"

#include <xcb/xcb.h>

quint32 Xcb::createHiddenWindow(xcb_connection_t* connection, quint32 eventMask)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return 0;
    const quint32 window = xcb_generate_id(connection);
    xcb_create_window(connection,
                      XCB_COPY_FROM_PARENT,
                      window,
                      screen->root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK,
                      &eventMask);
    return window;
}
