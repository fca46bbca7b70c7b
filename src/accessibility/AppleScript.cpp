#include "AppleScript.h"

#include "accessibility/GuiThread.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Scripting.h"

namespace AppleScript {

QString copyScript()
{
    return QStringLiteral("    tell application \"System Events\"\n"
                          "        delay 0.1\n"
                          "        keystroke \"c\" using command down\n"
                          "        delay 0.1\n"
                          "    end tell");
}

QString pasteScript()
{
    return QStringLiteral("tell application \"System Events\"\n"
                          "    delay 0.1\n"
                          "    keystroke \"v\" using {command down}\n"
                          "    delay 0.1\n"
                          "end tell");
}

} // namespace AppleScript

QString runAppleScript(const QString& source, const Scripting::KeystrokeGate& gate)
{
    Scripting& scripting = Platform::scripting();
    const ScriptResult result = gate ? scripting.runWhileWanted(source, gate) : scripting.run(source);
    if (!result.created)
        return QStringLiteral("Failed to create NSAppleScript object.");
    if (result.errorDescription)
        return QStringLiteral("Error: ") + *result.errorDescription;
    if (result.stringValue)
        return *result.stringValue;
    return QStringLiteral("Script executed, but did not return a string value.");
}

QString copySelectionWithAppleScript(const Scripting::KeystrokeGate& gate, const std::function<void()>& beforeReading)
{
    const PasteboardContents saved = Platform::pasteboard().contents();
    // Held by us meanwhile, with no text: whatever is read after the keystroke is what it copied, and
    // nothing when it copied nothing.
    GuiThread::run([] { Platform::pasteboard().clearContentsForCopy(); });

    const QString result = runAppleScript(AppleScript::copyScript(), gate);
    Log::line(lcAccessibility(), QStringLiteral("🟡 AppleScript: COPY result: ") + result);
    if (beforeReading)
        beforeReading();

    // Read here, not on the GUI thread: the application that took the copy may be slow or stopped.
    const QString copied = Platform::pasteboard().string().value_or(QString());
    GuiThread::run([&saved] { Platform::pasteboard().setContents(saved); });
    return copied;
}

void pasteWithAppleScript()
{
    const QString result = runAppleScript(AppleScript::pasteScript());
    Log::line(lcAccessibility(), QStringLiteral("🟡 AppleScript: PASTE result: ") + result);
}
