#pragma once

#include "platform/EventMonitors.h"

#include <Qt>
#include <QtGlobal>
#include <optional>

// The key vocabulary of the system: Carbon virtual key codes (US layout positions), the platform's
// modifier-flag bits and the Carbon modifier mask, with their Qt counterparts. Qt's convention holds
// for the modifiers: Command <-> Ctrl, Option <-> Alt, Control <-> Meta (Super), Shift <-> Shift.
namespace KeyCodes {

inline constexpr int returnKey = 36;
inline constexpr int tab = 48;
inline constexpr int space = 49;
inline constexpr int deleteKey = 51; // Backspace
inline constexpr int escape = 53;
inline constexpr int forwardDelete = 117;
inline constexpr int leftArrow = 123;
inline constexpr int rightArrow = 124;
inline constexpr int downArrow = 125;
inline constexpr int upArrow = 126;

// Device-independent modifier-flag bits: those of the events the platform reports.
namespace ModifierFlag = ::ModifierFlag;

// The Carbon modifier mask, as stored with a hotkey binding.
namespace CarbonModifier {
inline constexpr int command = 256;
inline constexpr int shift = 512;
inline constexpr int option = 2048;
inline constexpr int control = 4096;
} // namespace CarbonModifier

// Flags other than the four modifiers are dropped.
int carbonModifiers(quint64 modifierFlags);
quint64 modifierFlags(int carbonModifiers);

Qt::KeyboardModifiers qtModifiers(int carbonModifiers);
// Keypad and group-switch bits are dropped.
int carbonModifiers(Qt::KeyboardModifiers modifiers);

// Nothing for a code outside the table (keypad, media and layout-specific keys).
std::optional<Qt::Key> qtKey(int carbonKeyCode);
// Letters in either case map to their key; nothing for a key outside the table.
std::optional<int> carbonKeyCode(int qtKey);

} // namespace KeyCodes
