#pragma once

#include <QObject>
#include <functional>

// Whether this process is trusted by the accessibility interface, tested off the GUI thread: on Linux the
// answer comes from the accessibility bus launcher over D-Bus, which can stall. The platform's own
// permission prompt is never asked for.
namespace AccessibilityTrust {

// done runs on context's thread, unless context has gone by then.
void test(QObject* context, std::function<void(bool trusted)> done);

} // namespace AccessibilityTrust
