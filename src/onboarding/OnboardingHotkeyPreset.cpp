#include "onboarding/OnboardingHotkeyPreset.h"

#include "platform/KeyCodes.h"

namespace {

OnboardingHotkeyPresetItem item(const char* image, const char* text)
{
    return {QUuid::createUuid(), QString::fromLatin1(image), QString::fromLatin1(text)};
}

} // namespace

const QList<OnboardingHotkeyPreset>& OnboardingHotkeyPreset::presets()
{
    using namespace KeyCodes;
    static const QList<OnboardingHotkeyPreset> list{
        {{space, ModifierFlag::command | ModifierFlag::option},
         {item("command", "Ctrl"), item("option", "Alt"), item("space", "Space")}},
        {{space, ModifierFlag::command | ModifierFlag::shift},
         {item("command", "Ctrl"), item("shift", "Shift"), item("space", "Space")}},
        // Lower case, as this preset has always shown them.
        {{space, ModifierFlag::option}, {item("option", "alt"), item("space", "space")}},
    };
    return list;
}
