#include "platform/linux/x11/XcbAtom.h"

#include "platform/linux/x11/XcbOwnership.h"

#include <cstring>
#include <xcb/xcb.h>

quint32 Xcb::atom(xcb_connection_t* connection, const char* name)
{
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}
