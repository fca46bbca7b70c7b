#pragma once

#include "platform/linux/x11/XcbOwnership.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

// Reads the text of an X selection (PRIMARY, CLIPBOARD) on an X connection of its own, waiting a
// bounded time for the owner to answer. Blocks its caller meanwhile: never call it on the GUI thread,
// whose own clipboard may be the one asked for. Any other thread; reads are serialised.
// Every read ends by its deadline and within its budget of bytes, whatever the owner sends. An answer cut
// off on the way (late, too large) leaves its owner writing to a window that is then gone: a later read
// asks on a new window, so no part of an earlier answer ever ends up in it.
class X11SelectionReader
{
public:
    X11SelectionReader();
    ~X11SelectionReader();

    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isValid() const { return m_connection != nullptr; }

    // Whether the window is one a reader of this process asks for selections with: what such a reader
    // takes, it takes on behalf of an application (a terminal pasting only from PRIMARY, say).
    static bool isReaderWindow(quint32 window);

    // The application is quitting: every read of every reader, under way or later, ends at once with
    // nothing, so no stopped owner holds the quit. Any thread.
    static void abandonReads();

    // The selection's text as the owner converts it (UTF-8, else Latin-1); none when the selection has
    // no owner, the owner gives no text or does not answer within the timeout.
    std::optional<QString> read(quint32 selection, int timeoutMs);

    // One format as its owner gave it: the target asked for, the type of the answer, 8-bit data.
    struct Format
    {
        QByteArray target;
        QByteArray type;
        QByteArray data;
    };
    struct Formats
    {
        // Text formats first, then the others in the owner's order.
        QList<Format> kept;
        // The formats offered that did not fit within the budget beside the others, or came too late.
        QList<QByteArray> left;
    };
    // Every format the owner of the selection offers that holds 8-bit data, each kept when it fits within
    // what the formats before it left of maxBytes. The owner has quietMs for each answer and each part of
    // one, and the whole read ends by the timeout. Nothing kept when the selection has no owner, or
    // nothing could be read in time.
    Formats readFormats(quint32 selection, qsizetype maxBytes, int quietMs, int timeoutMs);

private:
    struct Converted
    {
        quint32 type = 0;
        int format = 0;
        QByteArray data;
    };
    enum class Outcome
    {
        taken,
        refused,
        tooLarge,
        late,
    };
    struct Answer
    {
        Outcome outcome = Outcome::refused;
        Converted converted;
    };
    // Whether the selection has an owner to ask, with what an earlier read left unanswered dropped. Under m_mutex.
    bool hasOwner(quint32 selection);
    std::optional<QString> convert(quint32 selection, quint32 target, qint64 deadline);
    // The answer to one conversion within maxBytes. Whenever it ends before the owner is done with the window
    // (late, or too large in parts), the window is renewed.
    Answer convertBytes(quint32 selection, quint32 target, qint64 deadline, qsizetype maxBytes);
    // The parts of an incremental transfer within maxBytes, with the type and format of the first.
    Answer incrementally(qint64 deadline, qsizetype maxBytes);
    QList<quint32> targets(quint32 selection, qint64 deadline);
    // When to stop waiting for the owner's next answer or part: after its quiet time, by the deadline at the latest.
    qint64 quietUntil(qint64 deadline) const;
    // Leaves the window to an owner still writing to it, and asks on a new one from now on.
    void renewWindow();

    Xcb::Connection m_connection;
    quint32 m_window = 0;
    quint32 m_property = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_incrAtom = 0;
    quint32 m_targetsAtom = 0;
    // How long the owner of the selection being read may stay silent.
    int m_quietMs = 0;
    QMutex m_mutex;
};
