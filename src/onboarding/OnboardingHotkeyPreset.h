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

// One key cap of a preset row: a symbol and the key's name shown as it stands.
struct OnboardingHotkeyPresetItem
{
    QUuid id;
    QString image;
    QString text;
};

// One of the three ready-made hotkeys of the onboarding, all on the Space bar. On Linux the key caps name
// the desktop's keys: Command is Ctrl, Option is Alt.
struct OnboardingHotkeyPreset
{
    OnboardingHotkeyCombination keyCombination;
    QList<OnboardingHotkeyPresetItem> items;

    // Ctrl+Alt+Space, Ctrl+Shift+Space, Alt+Space; built once.
    static const QList<OnboardingHotkeyPreset>& presets();
};
