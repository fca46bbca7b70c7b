#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>

// Asks a window's client whether it is alive (EWMH _NET_WM_PING), on an X connection of its own. A client
// answers once it has handled the events queued for it before the ping, so its answer is a barrier: the
// keystrokes sent to it before have been handled too.
namespace WindowPing {

// True once the window's client answered; false when the window is gone, or its client did not answer
// within the bound or before giveUp (asked every few milliseconds) said so; none when the window takes no
// pings. Blocks: never on the GUI thread.
std::optional<bool> answered(quint32 window, std::chrono::milliseconds bound, const std::function<bool()>& giveUp);

} // namespace WindowPing
