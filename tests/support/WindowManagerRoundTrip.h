#pragma once

namespace Barrier {

// Waits until the window manager has handled every request that reached it through the X server before
// now: a move, resize or map of a managed window is redirected to the window manager, and an X round trip
// alone returns before it has acted on them. The window manager answers a request for frame extents
// (EWMH) in order, behind them. xcb platform only, with an EWMH window manager running.
bool windowManagerRoundTrip(int timeoutMs = 20000);

} // namespace Barrier
