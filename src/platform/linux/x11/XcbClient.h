#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace Xcb {

// Two windows (or other resources) of one X client: a client makes them from its own range of ids.
bool sameClient(xcb_connection_t* connection, quint32 a, quint32 b);

} // namespace Xcb
