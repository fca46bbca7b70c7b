#pragma once

#include "support/Deadline.h"

// Barriers for tests that assert that nothing more happened. Never a fixed sleep: each waits for
// something that comes back behind everything it must wait for.
namespace Barrier {

// Runs the event loop until everything posted to it so far (queued calls, deferred deletes, layout and
// update requests), and whatever that posted in turn, has run: a queued call goes round until it comes
// back with nothing else delivered meanwhile. Timers and sockets are not waited for. False when the loop
// never falls quiet within the time.
bool drainEventLoop(int timeoutMs = Deadline::desktopStepMs);

} // namespace Barrier
