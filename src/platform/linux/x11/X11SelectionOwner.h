#pragma once

#include "platform/linux/x11/XcbOwnership.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class X11IncrementalTransfers;

// Holds X selections (PRIMARY, CLIPBOARD) with a text, or with formats read from another owner, and hands
// them to whoever asks, as a terminal does with its highlighted text, on an X connection of its own served
// by a thread of its own: requests are answered whatever the GUI thread is doing (including reading that
// very selection). Data larger than a request of the core protocol goes in parts (INCR); a requestor that
// stops asking for them is given up after a while, whatever else happens. Every ownership carries the
// server time it was taken at, so that a later change of ours never undoes a newer owner's.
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
    // client takes it or it is released; false when the server did not give it to us.
    bool own(quint32 selection, const QString& text, const QList<Marker>& markers = {});
    // Takes the selection and serves the formats; false when the server did not give it to us.
    bool own(quint32 selection, const QList<Format>& formats);
    // Serves the formats in place of what we hold, taking the selection again at the time we took it
    // last: the server refuses that once another client has taken it since, so what that client put there
    // stays, however late we hear of it. False then, or when we have released the selection since.
    bool takeBack(quint32 selection, const QList<Format>& formats);
    // Gives the selection up, if it is still ours (a newer owner keeps it, however late we hear of it).
    void release(quint32 selection);
    // Told, on the serving thread, of each selection another client has taken from us. Set before the
    // first own().
    using LossHandler = std::function<void(quint32 selection)>;
    void setLossHandler(LossHandler handler);
    // Whether the server has the selection ours right now (a round trip; no notice of a loss awaited).
    bool ownsNow(quint32 selection);
    // The window that has the selection now, as the server tells (0: none).
    quint32 ownerNow(quint32 selection);
    // Takes the selection from the window that has it and serves the formats; false when another window
    // has it by then, or the server did not give it to us.
    bool ownInPlaceOf(quint32 selection, quint32 window, const QList<Format>& formats);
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
    // Offers what we hold of the selection to the clipboard manager, where one runs (ICCCM's SAVE_TARGETS),
    // and serves it meanwhile: what we hold then outlives us. Blocks until the manager says it is done or
    // the timeout passes; true when it says it has taken it.
    bool handOver(quint32 selection, int timeoutMs);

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

    Held heldFormats(const QList<Format>& formats) const;
    // The server's time now, as the ownership of a selection needs it; 0 when the server does not tell.
    quint32 serverTime();
    // Takes the selection at the time (at the server's time now when 0).
    bool hold(quint32 selection, Held held, quint32 time = 0);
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
    // Puts the target's data on the requestor's property (or begins a transfer in parts); false when we
    // do not hold it. Under m_mutex.
    bool put(Held& held, quint32 selection, quint32 requestor, quint32 target, quint32 property);
    // Each pair of target and property listed on the requestor's property (ICCCM's MULTIPLE), the property
    // of those we cannot give set to None. Under m_mutex.
    bool putEach(Held& held, quint32 selection, quint32 requestor, quint32 property);
    // Wakes the serving thread whenever a transfer under way turns stale, until the owner goes.
    void dropStaleInTime();
    void sendToSelf(quint32 type);
    void lose(quint32 selection);
    bool stillOurs(quint32 selection);

    Xcb::Connection m_connection;
    quint32 m_window = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_textAtom = 0;
    quint32 m_targetsAtom = 0;
    quint32 m_stopAtom = 0;
    quint32 m_incrAtom = 0;
    quint32 m_timeAtom = 0;
    quint32 m_multipleAtom = 0;
    quint32 m_managerAtom = 0;
    quint32 m_saveTargetsAtom = 0;
    quint32 m_handOverAtom = 0;
    quint32 m_dropStaleAtom = 0;
    quint32 m_largestPart = 0;
    // Carried by the messages we send our own window, which any other client could send it too.
    std::array<quint32, 2> m_secret{};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<quint32, Held> m_held;
    // The server time of our last ownership of each selection, until we release it: kept when another
    // client takes it, whose newer time then wins.
    QHash<quint32, quint32> m_takenAt;
    LossHandler m_lossHandler;
    // Server times asked for and seen, in the order of the connection's requests and events.
    quint64 m_timesAsked = 0;
    quint64 m_timesSeen = 0;
    quint32 m_lastTime = 0;
    // Hand-overs to a clipboard manager asked for and answered, and whether the last answer took it.
    quint64 m_handOversAsked = 0;
    quint64 m_handOversAnswered = 0;
    bool m_handedOver = false;
    // When the serving thread is to drop the transfers that have turned stale; none while none is under way.
    std::optional<std::chrono::steady_clock::time_point> m_dropStaleAt;
    bool m_stopping = false;
    std::condition_variable m_dropStaleChanged;
    // Made and used by the serving thread only.
    std::unique_ptr<X11IncrementalTransfers> m_transfers;
    std::thread m_thread;
    std::thread m_staleTimer;
};
