#pragma once

#include "platform/Scripting.h"

#include <QString>
#include <functional>

// The System Events scripts that copy the selection and paste the pasteboard, and the runner that turns a
// run into one line of text. The pasteboard is touched on the GUI thread; the script runs (and blocks) on
// the calling thread, which is therefore a ScriptQueue sequence, never the GUI thread.
namespace AppleScript {

// Sent exactly as they stand (indentation and braces included).
QString copyScript();
QString pasteScript();

} // namespace AppleScript

// The script's string result, or "Failed to create NSAppleScript object.", "Error: " with the error's
// description, or "Script executed, but did not return a string value.". Never fails. With a gate, each
// keystroke goes through it (Scripting::runWhileWanted).
QString runAppleScript(const QString& source, const Scripting::KeystrokeGate& gate = {});

// What a copy keystroke put on the pasteboard (empty when nothing); the user's clipboard is put back.
// The keystroke goes through the gate; beforeReading runs after the script, before the pasteboard is read.
QString copySelectionWithAppleScript(const Scripting::KeystrokeGate& gate = {},
                                     const std::function<void()>& beforeReading = {});

// Sends the paste keystroke and logs the result.
void pasteWithAppleScript();
