#pragma once

#include <optional>

// Whether the X server has a compositing manager, so that a semi-transparent window background
// actually shows what lies behind it.
namespace Compositing {

bool isActive();

// Tests pin the answer; std::nullopt asks the X server again.
void setOverride(std::optional<bool> active);

} // namespace Compositing
