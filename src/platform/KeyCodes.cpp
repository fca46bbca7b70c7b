#include "KeyCodes.h"

#include <array>
#include <utility>

namespace KeyCodes {

namespace {

// Carbon's ANSI virtual key codes: positions on a US keyboard.
constexpr std::pair<int, Qt::Key> keyTable[] = {
    {0, Qt::Key_A},
    {11, Qt::Key_B},
    {8, Qt::Key_C},
    {2, Qt::Key_D},
    {14, Qt::Key_E},
    {3, Qt::Key_F},
    {5, Qt::Key_G},
    {4, Qt::Key_H},
    {34, Qt::Key_I},
    {38, Qt::Key_J},
    {40, Qt::Key_K},
    {37, Qt::Key_L},
    {46, Qt::Key_M},
    {45, Qt::Key_N},
    {31, Qt::Key_O},
    {35, Qt::Key_P},
    {12, Qt::Key_Q},
    {15, Qt::Key_R},
    {1, Qt::Key_S},
    {17, Qt::Key_T},
    {32, Qt::Key_U},
    {9, Qt::Key_V},
    {13, Qt::Key_W},
    {7, Qt::Key_X},
    {16, Qt::Key_Y},
    {6, Qt::Key_Z},
    {29, Qt::Key_0},
    {18, Qt::Key_1},
    {19, Qt::Key_2},
    {20, Qt::Key_3},
    {21, Qt::Key_4},
    {23, Qt::Key_5},
    {22, Qt::Key_6},
    {26, Qt::Key_7},
    {28, Qt::Key_8},
    {25, Qt::Key_9},
    {24, Qt::Key_Equal},
    {27, Qt::Key_Minus},
    {30, Qt::Key_BracketRight},
    {33, Qt::Key_BracketLeft},
    {39, Qt::Key_Apostrophe},
    {41, Qt::Key_Semicolon},
    {42, Qt::Key_Backslash},
    {43, Qt::Key_Comma},
    {44, Qt::Key_Slash},
    {47, Qt::Key_Period},
    {50, Qt::Key_QuoteLeft},
    {returnKey, Qt::Key_Return},
    {tab, Qt::Key_Tab},
    {space, Qt::Key_Space},
    {deleteKey, Qt::Key_Backspace},
    {escape, Qt::Key_Escape},
    {forwardDelete, Qt::Key_Delete},
    {115, Qt::Key_Home},
    {119, Qt::Key_End},
    {116, Qt::Key_PageUp},
    {121, Qt::Key_PageDown},
    {leftArrow, Qt::Key_Left},
    {rightArrow, Qt::Key_Right},
    {downArrow, Qt::Key_Down},
    {upArrow, Qt::Key_Up},
    {122, Qt::Key_F1},
    {120, Qt::Key_F2},
    {99, Qt::Key_F3},
    {118, Qt::Key_F4},
    {96, Qt::Key_F5},
    {97, Qt::Key_F6},
    {98, Qt::Key_F7},
    {100, Qt::Key_F8},
    {101, Qt::Key_F9},
    {109, Qt::Key_F10},
    {103, Qt::Key_F11},
    {111, Qt::Key_F12},
    {105, Qt::Key_F13},
    {107, Qt::Key_F14},
    {113, Qt::Key_F15},
    {106, Qt::Key_F16},
    {64, Qt::Key_F17},
    {79, Qt::Key_F18},
    {80, Qt::Key_F19},
    {90, Qt::Key_F20},
};

template <typename Visitor>
std::optional<std::pair<int, Qt::Key>> findEntry(Visitor matches)
{
    for (const auto& entry : keyTable) {
        if (matches(entry))
            return entry;
    }
    return std::nullopt;
}

struct ModifierPair
{
    quint64 flag;
    int carbon;
    Qt::KeyboardModifier qt;
};

constexpr std::array<ModifierPair, 4> modifierTable{{
    {ModifierFlag::command, CarbonModifier::command, Qt::ControlModifier},
    {ModifierFlag::shift, CarbonModifier::shift, Qt::ShiftModifier},
    {ModifierFlag::option, CarbonModifier::option, Qt::AltModifier},
    {ModifierFlag::control, CarbonModifier::control, Qt::MetaModifier},
}};

} // namespace

int carbonModifiers(quint64 modifierFlags)
{
    int mask = 0;
    for (const ModifierPair& pair : modifierTable) {
        if (modifierFlags & pair.flag)
            mask |= pair.carbon;
    }
    return mask;
}

quint64 modifierFlags(int carbonModifiers)
{
    quint64 flags = 0;
    for (const ModifierPair& pair : modifierTable) {
        if (carbonModifiers & pair.carbon)
            flags |= pair.flag;
    }
    return flags;
}

Qt::KeyboardModifiers qtModifiers(int carbonModifiers)
{
    Qt::KeyboardModifiers modifiers;
    for (const ModifierPair& pair : modifierTable) {
        if (carbonModifiers & pair.carbon)
            modifiers |= pair.qt;
    }
    return modifiers;
}

int carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    for (const ModifierPair& pair : modifierTable) {
        if (modifiers.testFlag(pair.qt))
            mask |= pair.carbon;
    }
    return mask;
}

std::optional<Qt::Key> qtKey(int carbonKeyCode)
{
    const auto entry = findEntry([carbonKeyCode](const auto& e) { return e.first == carbonKeyCode; });
    if (!entry)
        return std::nullopt;
    return entry->second;
}

std::optional<int> carbonKeyCode(int qtKey)
{
    if (qtKey >= 'a' && qtKey <= 'z')
        qtKey -= 'a' - 'A';
    // Qt reports Shift+Tab as Backtab.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    const auto entry = findEntry([qtKey](const auto& e) { return e.second == qtKey; });
    if (!entry)
        return std::nullopt;
    return entry->first;
}

} // namespace KeyCodes
