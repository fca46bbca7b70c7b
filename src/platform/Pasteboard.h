#pragma once

#include <QString>
#include <optional>

// The general pasteboard (the system clipboard), plain text only.
// Call on the GUI thread only (the clipboard belongs to it); code running elsewhere marshals there. The
// one exception is waitUntilTransientStringTaken, which is for the threads that paste.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // clearContents: empties the pasteboard (text and anything else on it).
    virtual void clearContents() = 0;

    // stringForType with the string type: the plain text on the pasteboard, or none when it holds no text
    // (empty, or only an image).
    virtual std::optional<QString> string() const = 0;

    // setString:forType: with the string type: puts plain text on the pasteboard.
    virtual void setString(const QString& string) = 0;

    // As setString, marked transient (only put there to be pasted at once), so clipboard managers keep
    // it out of their history.
    virtual void setTransientString(const QString& string) = 0;

    // Blocks until the application pasting the last transient string has taken it from us (or can no
    // longer), within a bound of seconds; at once when no such string waits. Never on the GUI thread.
    virtual void waitUntilTransientStringTaken() = 0;

    // After a paste: empties the pasteboard once the application pasting the transient string has stopped
    // asking for it (at once when no transient string is held). An application may read it again in the
    // same paste, after a pause when it is busy. Anything written meanwhile stays.
    virtual void clearTransientString() = 0;

    // The application is quitting: a transient string the pasting application has not taken yet is no longer
    // offered (it would find nothing rather than half an answer), and a thread waiting for it returns at once.
    // True when such a string was given up.
    virtual bool abandonTransientString() = 0;
};
