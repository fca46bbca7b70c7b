#include "onboarding/OnboardingHotkeyPreset.h"

#include "platform/HotkeyBinding.h"
#include "platform/KeyCodes.h"

namespace {

OnboardingHotkeyPreset preset(int key, quint64 modifiers)
{
    OnboardingHotkeyPreset preset{{key, modifiers}, {}};
    const QStringList names =
        HotkeyBinding::fromModifierFlags(key, modifiers).description().split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString& name : names)
        preset.items.append({QUuid::createUuid(), name});
    return preset;
}

} // namespace

const QList<OnboardingHotkeyPreset>& OnboardingHotkeyPreset::presets()
{
    using namespace KeyCodes;
    // Alt+Space opens the window menu under most window managers, whose grab then refuses ours: the third
    // choice is the application's own default instead, so leaving the page never trades a working hotkey for a
    // dead one.
    static const QList<OnboardingHotkeyPreset> list{
        preset(space, ModifierFlag::command | ModifierFlag::option),
        preset(space, ModifierFlag::command | ModifierFlag::shift),
        preset(returnKey, ModifierFlag::command | ModifierFlag::option),
    };
    return list;
}
