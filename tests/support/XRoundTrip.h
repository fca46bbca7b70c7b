#pragma once

#include "support/Deadline.h"

namespace Barrier {

// Waits until Qt has handled every X event the server sent its connection before now: a property change
// on a window of ours comes back as a PropertyNotify behind them, and what those events queued has run
// too. Input that another connection sent (XTest) and synced before the call is in front of it as well.
// xcb platform only.
bool xRoundTrip(int timeoutMs = Deadline::desktopStepMs);

// Waits until the window manager has handled every request that reached it through the X server before
// now: a move, resize or map of a managed window is redirected to the window manager, and an X round trip
// alone returns before it has acted on them. The window manager answers a request for frame extents
// (EWMH) in order, behind them. xcb platform only, with an EWMH window manager running.
bool windowManagerRoundTrip(int timeoutMs = Deadline::desktopStepMs);

} // namespace Barrier
