#pragma once

#include "platform/Scripting.h"
#include "platform/memory/MemoryHold.h"

#include <QList>
#include <QMutex>
#include <QString>

class MemoryAccessibility;
class MemoryPasteboard;
class QThread;

// System Events on a test's desktop. It records every script and the thread it ran on, and types the
// keystrokes a script holds into the in-memory desktop: command-c puts the focused element's copy text
// on the pasteboard, command-v pastes the pasteboard's text into the focused element. Those effects
// happen on the GUI thread, as the target application would do them. Delays are not waited for.
class MemoryScripting : public Scripting
{
public:
    // Either may be null: the runner then only records.
    MemoryScripting(MemoryAccessibility* accessibility, MemoryPasteboard* pasteboard);

    // False: no script object can be made (nothing runs).
    void setCreatable(bool creatable);
    // A failure with this description (nothing is typed); none: runs succeed.
    void setErrorDescription(const std::optional<QString>& description);
    // The result's string value on success; none by default, as for a script ending in a delay.
    void setStringValue(const std::optional<QString>& value);
    // False: System Events types nothing, although the run succeeds.
    void setTypesKeystrokes(bool types);

    // While held, a run waits (on its caller's thread) before it types anything, until released.
    void holdRuns();
    void releaseRuns();
    // How many runs wait on the hold now. Runs reach the pasteboard through the GUI thread before they
    // get there: poll this with the event loop turning.
    int heldRuns() const;

    QList<QString> scripts() const;
    QList<QThread*> runThreads() const;

    ScriptResult run(const QString& source) override;
    // Held runs fail at once, and so does every later run.
    void abandonRuns() override;
    // The error description of an abandoned run.
    static QString abandonedDescription();

private:
    void typeKeystrokes(const QString& source);

    MemoryAccessibility* m_accessibility;
    MemoryPasteboard* m_pasteboard;
    mutable QMutex m_mutex;
    MemoryHold m_runHold;
    bool m_creatable = true;
    std::optional<QString> m_errorDescription;
    std::optional<QString> m_stringValue;
    bool m_typesKeystrokes = true;
    QList<QString> m_scripts;
    QList<QThread*> m_runThreads;
};
