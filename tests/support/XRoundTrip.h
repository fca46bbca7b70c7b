#pragma once

#include "support/Deadline.h"

namespace Barrier {

// Waits until Qt has handled every X event the server sent its connection before now: a property change
// on a window of ours comes back as a PropertyNotify behind them, and what those events queued has run
// too. Input that another connection sent (XTest) and synced before the call is in front of it as well.
// xcb platform only.
bool xRoundTrip(int timeoutMs = Deadline::desktopStepMs);

} // namespace Barrier
