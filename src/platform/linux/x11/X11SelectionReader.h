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
    // Every format the owner of the selection offers that holds 8-bit data, text formats first, then the
    // others in the owner's order while their data together stays within maxBytes. Empty when the selection
    // has no owner, or nothing could be read before the timeout.
    QList<Format> readFormats(quint32 selection, qsizetype maxBytes, int timeoutMs);

private:
    struct Converted
    {
        quint32 type = 0;
        int format = 0;
        QByteArray data;
    };
    // Whether the selection has an owner to ask, with what an earlier read left unanswered dropped. Under m_mutex.
    bool hasOwner(quint32 selection);
    std::optional<QString> convert(quint32 selection, quint32 target, qint64 deadline);
    // The answer to one conversion; none when refused or late, or when an incremental transfer announces
    // more than maxBytes (it is then left unread, and the reader must not ask for more on this read).
    std::optional<Converted>
    convertBytes(quint32 selection, quint32 target, qint64 deadline, qsizetype maxBytes, bool* abandoned = nullptr);
    // The parts of an incremental transfer, with the type and format of the first.
    std::optional<Converted> incrementally(qint64 deadline);
    QList<quint32> targets(quint32 selection, qint64 deadline);

    Xcb::Connection m_connection;
    quint32 m_window = 0;
    quint32 m_property = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_incrAtom = 0;
    quint32 m_targetsAtom = 0;
    int m_abandonedTransfers = 0;
    QMutex m_mutex;
};
