#pragma once

#include "platform/linux/x11/XcbOwnership.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Holds X selections (PRIMARY, CLIPBOARD) with a text, or with formats read from another owner, and hands
// them to whoever asks, as a terminal does with its highlighted text, on an X connection of its own served
// by a thread of its own: requests are answered whatever the GUI thread is doing (including reading that
// very selection).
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

    // One target served as it is: the type and 8-bit data its requestors get.
    struct Format
    {
        quint32 target = 0;
        quint32 type = 0;
        QByteArray data;
    };

    bool isValid() const { return m_connection != nullptr; }

    // Takes the selection and serves the text (UTF8_STRING, STRING, TEXT) and the markers until another
    // client takes it or it is released; false when the server did not give it to us, or the text is too
    // large for one request.
    bool own(quint32 selection, const QString& text, const QList<Marker>& markers = {});
    // Takes the selection and serves the formats, leaving out any too large for one request; false when the
    // server did not give it to us.
    bool own(quint32 selection, const QList<Format>& formats);
    // Gives the selection up, if it is still ours.
    void release(quint32 selection);
    // Which requestor windows' taking the text counts; all when empty. A clipboard manager takes every
    // new text at once, before the application it was put there for.
    using Taker = std::function<bool(quint32 requestor)>;

    // Blocks until a client that counts has been sent the text since own() and then nothing more was
    // asked for quietMs (true), or the selection is no longer ours or no such client asked for the text
    // within the timeout (false). Not on a thread that must serve anything meanwhile.
    bool waitUntilTaken(quint32 selection, int timeoutMs, int quietMs = 0, const Taker& counts = {});
    // How long ago the selection's text or targets were last asked for (since own() when never); none when
    // the selection is no longer ours.
    std::optional<std::chrono::milliseconds> sinceLastRequest(quint32 selection);
    // Whether the requestor is a window of the same X client as the window.
    bool sameClient(quint32 requestor, quint32 window) const;

private:
    struct Held
    {
        QList<Format> formats;
        // How many of the formats, from the front, are the content: taking one of them counts as taking it.
        qsizetype contentFormats = 0;
        // The windows that asked for the text and were sent it.
        QList<quint32> takers;
        std::chrono::steady_clock::time_point lastRequest;
    };

    static bool takenBy(const Held& held, const Taker& counts);

    bool hold(quint32 selection, Held held);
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
