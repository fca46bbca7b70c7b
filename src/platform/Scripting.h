#pragma once

#include <QString>
#include <optional>

// The outcome of one script run (NSAppleScript initWithSource + executeAndReturnError, the result
// descriptor's stringValue).
struct ScriptResult
{
    // False when no script object could be made from the source (nothing ran).
    bool created = true;
    // Set when the run failed: the textual description of the error information.
    std::optional<QString> errorDescription;
    // The result's string value, when it has one.
    std::optional<QString> stringValue;
};

// Runs the system's small System Events scripts, for instance
//     tell application "System Events"
//         delay 0.1
//         keystroke "c" using command down
//         delay 0.1
//     end tell
// "command" stands for the desktop's main shortcut modifier (Ctrl on Linux); keystrokes go to the
// frontmost application's focused window.
// run() is synchronous, blocks its caller for the script's delays and may be called from any thread,
// also several at once (runs are serialised). Called on the GUI thread it keeps that thread's event
// loop serving events while it waits, because the target application pulls our clipboard during a paste.
class Scripting
{
public:
    virtual ~Scripting() = default;

    virtual ScriptResult run(const QString& source) = 0;
};
