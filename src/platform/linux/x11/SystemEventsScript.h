#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The only scripts this desktop runs: a "System Events" block of delays and single-key keystrokes with
// modifiers, for example
//     tell application "System Events"
//         delay 0.1
//         keystroke "v" using {command down}
//     end tell
// Parsing accepts exactly that and nothing else, so no other text can make anything happen.
namespace SystemEventsScript {

struct Delay
{
    double seconds = 0;
    friend bool operator==(const Delay&, const Delay&) = default;
};

struct Keystroke
{
    enum Modifier
    {
        command = 1,
        shift = 2,
        option = 4,
        control = 8,
    };
    QChar character;
    int modifiers = 0;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

using Step = std::variant<Delay, Keystroke>;

// The steps, or none when the source is anything but such a script.
std::optional<QList<Step>> parse(const QString& source);

// Longest single delay accepted.
inline constexpr double maximumDelaySeconds = 5.0;

} // namespace SystemEventsScript
