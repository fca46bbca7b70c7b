#pragma once

namespace Barrier {

// Waits until Qt has handled every X event the server sent this process before now: a property change
// on a window of ours comes back as a PropertyNotify behind them, and what those events queued has run
// too. Input sent through XTest on a connection that synced since is in front of it. xcb platform only.
bool xRoundTrip(int timeoutMs = 10000);

} // namespace Barrier
