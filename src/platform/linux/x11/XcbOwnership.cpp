#include "platform/linux/x11/XcbOwnership.h"

#include <xcb/xcb.h>

void Xcb::ConnectionDeleter::operator()(xcb_connection_t* connection) const
{
    xcb_disconnect(connection);
}
