#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

// What "Next" on the hotkey page stores: a Carbon key code and platform modifier flags.
struct OnboardingHotkeyCombination
{
    int key = 0;
    quint64 modifiers = 0;
};

// One key cap of a preset row: the key's name, shown as it stands.
struct OnboardingHotkeyPresetItem
{
    QUuid id;
    QString text;
};

// One of the three ready-made hotkeys of the onboarding. The key caps name the keys in words, as the
// desktop writes them everywhere else (the Settings recorder, the tray menu): Command is Ctrl, Option is
// Alt.
struct OnboardingHotkeyPreset
{
    OnboardingHotkeyCombination keyCombination;
    QList<OnboardingHotkeyPresetItem> items;

    // Ctrl+Alt+Space, Ctrl+Shift+Space, Ctrl+Alt+Return; built once.
    static const QList<OnboardingHotkeyPreset>& presets();
};
