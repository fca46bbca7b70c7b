#pragma once

#include "XcbOwnership.h"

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

    // The selection's text as the owner converts it (UTF-8, else Latin-1); none when the selection has
    // no owner, the owner gives no text or does not answer within the timeout.
    std::optional<QString> read(quint32 selection, int timeoutMs);

private:
    std::optional<QString> convert(quint32 selection, quint32 target, qint64 deadline);
    std::optional<QByteArray> incrementally(qint64 deadline);

    Xcb::Connection m_connection;
    quint32 m_window = 0;
    quint32 m_property = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_incrAtom = 0;
    QMutex m_mutex;
};
