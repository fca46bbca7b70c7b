#pragma once

#include <optional>

// Physical keys: X11 keycodes of the evdev keymap (Xorg, Xvfb, XWayland) <-> the virtual key codes of the
// logic (Return 36, Tab 48, Delete 51, Escape 53, arrows 123-126 ...), both naming positions, not symbols.
namespace X11KeyCodes {

// None for keys without a virtual key code of their own.
std::optional<int> virtualKeyCode(int x11KeyCode);
std::optional<int> x11KeyCode(int virtualKeyCode);

} // namespace X11KeyCodes
