#pragma once

#include <QKeySequence>
#include <QString>
#include <QtGlobal>
#include <optional>

// One global-hotkey combination in the stored vocabulary: a Carbon key code and a Carbon modifier mask.
struct HotkeyBinding
{
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // From a key code and platform modifier flags (Command 0x100000 ...); other flags are dropped.
    static HotkeyBinding fromModifierFlags(int carbonKeyCode, quint64 modifierFlags);
    // The first combination of a recorded sequence; nothing when it is empty or its key has no Carbon code.
    static std::optional<HotkeyBinding> fromKeySequence(const QKeySequence& sequence);
    // The stored form, a JSON object text: {"carbonKeyCode":36,"carbonModifiers":2304}.
    static std::optional<HotkeyBinding> fromJson(const QString& text);

    QString toJson() const;
    // Empty when the key code is outside the known table.
    QKeySequence keySequence() const;
    // The desktop's names, e.g. "Ctrl+Alt+Return"; empty when the key is unknown.
    QString description() const;

    friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};
