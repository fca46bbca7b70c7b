#pragma once

#include <QString>
#include <functional>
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

    // Sends one keystroke of a run while the run is still wanted: true once it has been sent, false (and
    // nothing sent) when it no longer is. Whoever withdraws the run waits meanwhile, so that no keystroke
    // follows the withdrawal.
    using KeystrokeGate = std::function<bool(const std::function<void()>& keystroke)>;

    // As run, each keystroke sent through the gate: the run fails (notWantedDescription) at the first
    // keystroke the gate holds back.
    virtual ScriptResult runWhileWanted(const QString& source, const KeystrokeGate& gate)
    {
        bool wanted = !gate;
        if (gate)
            gate([&wanted] { wanted = true; });
        if (wanted)
            return run(source);
        ScriptResult result;
        result.errorDescription = notWantedDescription();
        return result;
    }

    static QString notWantedDescription()
    {
        return QStringLiteral("{\n    NSAppleScriptErrorMessage = \"User canceled.\";\n"
                              "    NSAppleScriptErrorNumber = -128;\n}");
    }

    // The application is quitting: a run in progress stops before its next keystroke and fails, its delays
    // and waits end at once, and every later run fails without typing. Any thread.
    virtual void abandonRuns() = 0;
};
