#pragma once

#include <optional>

// The desktop's accessibility bus switch (org.a11y.Status.IsEnabled on the session bus): applications
// expose their widgets over AT-SPI only while it is on.
namespace AccessibilityBus {

// None when the bus launcher does not answer.
std::optional<bool> isEnabled();
// Turns it on (or off); true when the launcher took the change.
bool setEnabled(bool enabled);

} // namespace AccessibilityBus
