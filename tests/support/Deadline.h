#pragma once

// How long a desktop test waits for one step of the desktop (a window shown or activated, a key handled
// by an application, a program started, a request arriving) before it calls the step lost. Every wait
// ends as soon as its condition holds, so only a failing test waits this long. A step that takes tens of
// milliseconds on an idle machine took seconds on a loaded 2-core one running the sanitizer builds.
namespace Deadline {

inline constexpr int desktopStepMs = 30000;

} // namespace Deadline
