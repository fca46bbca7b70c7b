#pragma once

#include <QtGlobal>

struct xcb_connection_t;

namespace Xcb {

// The atom of a name, interned (created when the server does not know it yet); XCB_ATOM_NONE (0) when
// the server does not answer.
quint32 atom(xcb_connection_t* connection, const char* name);

} // namespace Xcb
