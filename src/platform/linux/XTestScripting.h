#pragma once

#include "DesktopEntries.h"
#include "XcbOwnership.h"
#include "platform/Scripting.h"

#include <QMutex>
#include <memory>

// Runs the System Events keystroke scripts (see SystemEventsScript) by typing through XTest on an X
// connection of its own: Command = Ctrl, Option = Alt, Control = Super. Before each keystroke it waits
// for the user to let go of the modifiers still held from a hotkey (then releases any still down), so
// the application receives exactly the keys of the script. Any other script is refused with an error
// and runs nothing, and so is any run on the GUI thread. A terminal never receives Ctrl+C or Ctrl+V from
// a script (its program would be interrupted, or the next key inserted literally): such a script fails
// before typing anything.
class XTestScripting : public Scripting
{
public:
    XTestScripting();
    ~XTestScripting() override;

    bool isValid() const { return m_connection != nullptr; }

    ScriptResult run(const QString& source) override;

    // The error description of a refused script.
    static QString unsupportedScriptDescription();
    // The error description of a run refused on the GUI thread.
    static QString guiThreadDescription();
    // The error description of a copy or paste refused in a terminal.
    static QString terminalDescription();

private:
    static void wait(int milliseconds);
    void waitForModifierRelease();
    bool type(QChar character, int modifiers);
    void fakeKey(quint8 keycode, bool press);
    void sync();
    bool keyboardIsWithATerminal();

    Xcb::Connection m_connection;
    QMutex m_mutex;
    DesktopEntries m_entries;
};
