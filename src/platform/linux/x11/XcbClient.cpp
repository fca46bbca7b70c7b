#include "platform/linux/x11/XcbClient.h"

#include <xcb/xcb.h>

namespace Xcb {

bool sameClient(xcb_connection_t* connection, quint32 a, quint32 b)
{
    const quint32 mask = xcb_get_setup(connection)->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

} // namespace Xcb
