#pragma once

#include "platform/Scripting.h"
#include "platform/linux/x11/TerminalPaste.h"
#include "platform/linux/x11/XcbKeyboardMapping.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QList>
#include <QMutex>
#include <condition_variable>
#include <memory>
#include <mutex>

// Runs the System Events keystroke scripts (see SystemEventsScript) by typing through XTest on an X
// connection of its own: Command = Ctrl, Option = Alt, Control = Super. Before each keystroke it waits
// for the user to let go of the keys still held (a hotkey's modifiers, the Tab that accepted a suggestion),
// then releases any modifier still down, so the application receives exactly the keys of the script. While the
// keyboard is held (X11KeyboardHold) the keys go through the hold, and only modifiers are waited for: the hold
// keeps every other key from the application. Any other script
// is refused with an error and runs nothing, and so is any run on the GUI thread. In a terminal the copy and paste
// keystrokes are left to TerminalPaste; any other Ctrl+C or Ctrl+V for a terminal fails before typing anything.
class X11KeyboardHold;

class XTestScripting : public Scripting
{
public:
    explicit XTestScripting(std::shared_ptr<X11KeyboardHold> hold = {});
    ~XTestScripting() override;

    bool isValid() const { return m_connection != nullptr; }

    ScriptResult run(const QString& source) override;
    ScriptResult runWhileWanted(const QString& source, const KeystrokeGate& gate) override;
    void abandonRuns() override;

    // The error description of a refused script.
    static QString unsupportedScriptDescription();
    // The error description of a run refused on the GUI thread.
    static QString guiThreadDescription();
    // The error description of a copy or paste refused in a terminal.
    static QString terminalDescription();
    // The error description of a paste the terminal could not be given.
    static QString terminalPasteDescription();
    // The error description of a run given up as the application quits.
    static QString abandonedDescription();

private:
    // False when the run was abandoned meanwhile.
    bool wait(int milliseconds);
    void waitForModifierRelease();
    bool type(QChar character, int modifiers);
    bool typeKeysym(quint32 keysym, int modifiers);
    void press(const XcbKeyboardMapping::Snapshot& mapping, quint8 keycode, int modifiers);
    void fakeKey(quint8 keycode, bool press);
    // Each key (keycode, press) in order, through the hold while one is on; synced.
    void fakeKeys(const QList<std::pair<quint8, bool>>& keys);
    void sync();
    Xcb::Connection m_connection;
    const std::shared_ptr<X11KeyboardHold> m_hold;
    QMutex m_mutex;
    TerminalPaste m_terminalPaste;
    // Apart from m_mutex, which a run holds throughout.
    std::mutex m_abandonMutex;
    std::condition_variable m_abandonChanged;
    bool m_abandoned = false;
};
