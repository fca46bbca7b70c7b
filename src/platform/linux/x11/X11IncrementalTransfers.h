#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <optional>
#include <xcb/xcb.h>

// The answers of a selection owner too large for one request, handed over in parts (ICCCM's INCR): the
// size is announced on the requestor's property, and each part follows once the requestor has deleted the
// one before; an empty part ends it. The data stays with the transfer, whatever the selection holds
// meanwhile. Only for the thread that serves the owner's connection.
class X11IncrementalTransfers
{
public:
    X11IncrementalTransfers(xcb_connection_t* connection, quint32 incrAtom, quint32 largestPart);

    X11IncrementalTransfers(const X11IncrementalTransfers&) = delete;
    X11IncrementalTransfers& operator=(const X11IncrementalTransfers&) = delete;

    bool needsParts(qsizetype size) const { return quint64(size) > m_largestPart; }

    // Announces the transfer on the requestor's property; the owner then notifies the requestor. False
    // when the requestor's window is gone.
    bool begin(quint32 selection, quint32 requestor, quint32 property, quint32 type, const QByteArray& data);

    // Moves the transfer on that the event is about; the selection of a transfer that the requestor has
    // asked the next part of, none for an event of no transfer.
    std::optional<quint32> handle(const xcb_generic_event_t* event);

    // Requestors that stopped asking (a client hung with its window still there) hold no data for ever: the
    // transfers of those silent for staleAfter are dropped.
    static constexpr std::chrono::seconds staleAfter{30};
    void dropStale();
    // When the next transfer under way turns stale, if it is not moved on before; none while none is.
    std::optional<std::chrono::steady_clock::time_point> nextStale() const;

private:
    struct Transfer
    {
        quint32 selection = 0;
        quint32 requestor = 0;
        quint32 property = 0;
        quint32 type = 0;
        QByteArray data;
        qsizetype sent = 0;
        std::chrono::steady_clock::time_point lastPart;
    };

    void forget(qsizetype index);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_incrAtom = 0;
    quint32 m_largestPart = 0;
    QList<Transfer> m_transfers;
};
