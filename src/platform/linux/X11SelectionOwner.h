#pragma once

#include "XcbOwnership.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds X selections (PRIMARY, CLIPBOARD) with a text and hands it to whoever asks, as a terminal does
// with its highlighted text, on an X connection of its own served by a thread of its own: requests are
// answered whatever the GUI thread is doing (including reading that very selection).
class X11SelectionOwner
{
public:
    X11SelectionOwner();
    ~X11SelectionOwner();

    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    // A further target served with fixed data of its own type, as a marker for clipboard managers.
    struct Marker
    {
        quint32 target = 0;
        QByteArray data;
    };

    bool isValid() const { return m_connection != nullptr; }

    // Takes the selection and serves the text (UTF8_STRING, STRING, TEXT) and the markers until another
    // client takes it or it is released; false when the server did not give it to us, or the text is too
    // large for one request.
    bool own(quint32 selection, const QString& text, const QList<Marker>& markers = {});
    // Gives the selection up, if it is still ours.
    void release(quint32 selection);
    // Blocks until a client has been sent the text since own() and then asked nothing more for quietMs
    // (true), or the selection is no longer ours or nobody asked for the text within the timeout (false).
    // Not on a thread that must serve anything meanwhile.
    bool waitUntilTaken(quint32 selection, int timeoutMs, int quietMs = 0);

private:
    struct Held
    {
        QByteArray utf8;
        QList<Marker> markers;
        bool taken = false;
        std::chrono::steady_clock::time_point lastRequest;
    };

    void serve();
    struct Request
    {
        quint32 owner = 0;
        quint32 requestor = 0;
        quint32 selection = 0;
        quint32 target = 0;
        quint32 property = 0;
        quint32 time = 0;
    };
    void answer(const Request& request);
    bool stillOurs(quint32 selection);

    Xcb::Connection m_connection;
    quint32 m_window = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_textAtom = 0;
    quint32 m_targetsAtom = 0;
    quint32 m_stopAtom = 0;
    quint32 m_largestProperty = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<quint32, Held> m_held;
    std::thread m_thread;
};
