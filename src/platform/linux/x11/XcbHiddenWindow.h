#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace Xcb {

// An unmapped input-only window on the first screen, for a connection's own use (selections, private
// messages), receiving the events of the mask; 0 when the display has no screen. It goes with the
// connection.
quint32 createHiddenWindow(xcb_connection_t* connection, quint32 eventMask);

} // namespace Xcb
