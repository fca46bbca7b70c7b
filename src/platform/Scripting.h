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
// run() is synchronous and blocks its caller for the script's delays. Call it off the GUI thread, also
// several at once (runs are serialised): the GUI thread must not stand still for a script's delays and
// waits. The desktop's backend refuses a run on the GUI thread.
class Scripting
{
public:
    virtual ~Scripting() = default;

    virtual ScriptResult run(const QString& source) = 0;

    // The application is quitting: a run in progress stops before its next keystroke and fails, its delays
    // and waits end at once, and every later run fails without typing. Any thread.
    virtual void abandonRuns() = 0;
};
