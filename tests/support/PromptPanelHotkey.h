#pragma once

#include "signals/GlobalHotkeys.h"

#include <memory>

// The prompt panel's hotkey as the hub leaves it at start, on the platform installed now: registered with its
// default binding and grabbed. Link tav_memorydesktop.
inline std::unique_ptr<GlobalHotkeys> promptPanelHotkeys()
{
    auto hotkeys = std::make_unique<GlobalHotkeys>();
    hotkeys->registerName(HotkeyName::showFloatingPromptPanel(), HotkeyName::showFloatingPromptPanelDefault());
    hotkeys->onKeyUp(HotkeyName::showFloatingPromptPanel(), [] {});
    return hotkeys;
}
