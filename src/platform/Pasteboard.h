#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One format of what the pasteboard held, with its data.
struct PasteboardItem
{
    // The format's name: a MIME type, or the system's own name for a format.
    QString type;
    // The name of the form the data came in, where the system tells it apart from the format (text asked
    // for in the generic text format comes in one of several encodings).
    QString dataType;
    QByteArray data;

    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// Where a paste into one of our fields takes its text: the clipboard (the paste keys, a menu's Paste), or the
// text the desktop holds highlighted, which a middle click pastes (X's PRIMARY selection).
enum class PasteSource
{
    clipboard,
    highlight,
};

// What the pasteboard held at one moment, to be put back later; empty when it held nothing.
using PasteboardContents = QList<PasteboardItem>;

// The general pasteboard (the system clipboard): plain text, and whole contents kept to be put back.
// Call on the GUI thread only (the clipboard belongs to it); code running elsewhere marshals there. The
// exceptions are the reads (string, highlightedString, contents), servesTransientString and
// waitUntilTransientStringTaken, which are for the threads that copy and paste: the reads ask the pasteboard's owner,
// another application that may be slow or stopped.
class Pasteboard
{
public:
    // Largest data kept by contents(), all formats together: a long document or a screenshot in several
    // formats fits. Held only until it is put back.
    static constexpr qsizetype maxContentsBytes = 256 * 1024 * 1024;

    virtual ~Pasteboard() = default;

    // clearContents: empties the pasteboard (text and anything else on it).
    virtual void clearContents() = 0;

    // As clearContents, for a copy about to be made: the pasteboard is never left without an owner, on which
    // a clipboard manager puts its last copy back, to be read as what was copied. What holds it meanwhile
    // offers no text, and clipboard managers keep it out of their history.
    virtual void clearContentsForCopy() = 0;

    // stringForType with the string type: the plain text on the pasteboard, or none when it holds no text
    // (empty, or only an image) or its owner does not answer within a bound of seconds. While earlier
    // contents wait to be put back after a paste, their text. Never on the GUI thread; there it gives only
    // what needs no other application (the contents waiting to be put back), else none.
    virtual std::optional<QString> string() const = 0;

    // The text the desktop holds highlighted (X's PRIMARY selection), whichever application holds it; none when
    // nothing is highlighted, it is no text, or its owner does not answer within the bound of string(). Never
    // on the GUI thread; there none.
    virtual std::optional<QString> highlightedString() const = 0;

    // setString:forType: with the string type: puts plain text on the pasteboard.
    virtual void setString(const QString& string) = 0;

    // As setString, marked transient (only put there to be pasted at once), so clipboard managers keep
    // it out of their history.
    virtual void setTransientString(const QString& string) = 0;

    // Whether a paste now would take the last transient string: we hold it, or the application holding the
    // pasteboard now serves exactly that text (a clipboard manager mirroring ours). Asked of the system, the
    // holder's text read within a bound. Never on the GUI thread.
    virtual bool servesTransientString() = 0;

    // Blocks until the application pasting the last transient string has taken it from us (or can no
    // longer), within a bound of seconds; at once when no such string waits. Never on the GUI thread.
    virtual void waitUntilTransientStringTaken() = 0;

    // Everything the pasteboard holds that can be put back: the text formats first, then the others, each
    // kept when it fits within what those before it left of maxContentsBytes (what is left out is logged). Empty when
    // it holds nothing, or its owner does not answer within a bound of seconds. While earlier contents wait to be put
    // back after a paste, those, until another application puts something on the pasteboard. Never on the GUI thread:
    // the owner is another application, which may be slow or hung.
    virtual PasteboardContents contents() = 0;

    // Puts the contents back as they were read; empties the pasteboard when they are empty.
    virtual void setContents(const PasteboardContents& contents) = 0;

    // After a paste: puts the contents back (see setContents) once the application pasting the transient
    // string has stopped asking for it (at once when no transient string is held). An application may read
    // it again in the same paste, after a pause when it is busy. Anything another application writes
    // meanwhile stays, and the contents are then dropped; an application that only copied the transient
    // string (a clipboard manager mirroring every change) is no writer: the contents replace its copy.
    virtual void restoreAfterTransientString(const PasteboardContents& contents) = 0;

    // The application is quitting: a transient string the pasting application has not taken yet is no longer
    // offered (it would find nothing rather than half an answer), and a thread waiting for it returns at once.
    // Contents waiting to be put back after a paste go back at once, under restoreAfterTransientString's
    // rule (what another application wrote since stays). True when such a string was given up.
    virtual bool abandonTransientString() = 0;

    // The application is quitting: reads waiting on another application (string, contents) end at once with
    // nothing, and later ones do not wait. Any thread.
    virtual void abandonReads() = 0;
};
