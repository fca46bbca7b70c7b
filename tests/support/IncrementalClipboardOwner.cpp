#include "IncrementalClipboardOwner.h"

#include "SelectionClient.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

struct IncrementalClipboardOwner::Client
{
    struct Served
    {
        xcb_atom_t target = 0;
        QByteArray data;
        std::optional<quint32> announced;
    };
    // One transfer under way, to a requestor's property.
    struct Transfer
    {
        qsizetype format = 0;
        qsizetype sent = 0;
        // Asked for the next part while stalled.
        bool waiting = false;
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t stop = 0;
    xcb_atom_t resume = 0;
    QList<Served> formats;
    int partBytes = 0;
    xcb_atom_t stallTarget = 0;
    bool stalled = false;
    bool flood = false;
    QHash<QPair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    std::thread thread;

    void serve();
    void answer(const xcb_selection_request_event_t* request);
    void nextPart(xcb_window_t requestor, xcb_atom_t property);
    void resumeAll();
};

IncrementalClipboardOwner::IncrementalClipboardOwner(const QByteArray& target, const QByteArray& data, int partBytes)
    : IncrementalClipboardOwner(QList<Format>{{target, data}}, partBytes)
{ }

IncrementalClipboardOwner::IncrementalClipboardOwner(const QList<Format>& formats, int partBytes)
    : m_client(std::make_unique<Client>())
{
    Client& client = *m_client;
    client.connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = client.connection;
    client.window = selectionClientWindow(c, 0);
    client.clipboard = selectionClientAtom(c, "CLIPBOARD");
    client.targets = selectionClientAtom(c, "TARGETS");
    client.incr = selectionClientAtom(c, "INCR");
    client.stop = selectionClientAtom(c, "_TAV_TEST_OWNER_STOP");
    client.resume = selectionClientAtom(c, "_TAV_TEST_OWNER_RESUME");
    for (const Format& format : formats)
        client.formats.append({selectionClientAtom(c, format.target.constData()), format.data, format.announced});
    client.partBytes = partBytes;
}

IncrementalClipboardOwner::~IncrementalClipboardOwner()
{
    if (m_client->thread.joinable()) {
        selectionClientSendToSelf(m_client->connection, m_client->window, m_client->stop);
        m_client->thread.join();
    }
    xcb_disconnect(m_client->connection);
}

void IncrementalClipboardOwner::stallMidway(const QByteArray& target)
{
    m_client->stallTarget = selectionClientAtom(m_client->connection, target.constData());
}

void IncrementalClipboardOwner::resume()
{
    selectionClientSendToSelf(m_client->connection, m_client->window, m_client->resume);
}

void IncrementalClipboardOwner::floodEndlessly()
{
    m_client->flood = true;
}

bool IncrementalClipboardOwner::own()
{
    if (!m_client->thread.joinable())
        m_client->thread = std::thread([client = m_client.get()] { client->serve(); });
    return selectionClientTake(m_client->connection, m_client->window, m_client->clipboard);
}

quint32 IncrementalClipboardOwner::window() const
{
    return m_client->window;
}

void IncrementalClipboardOwner::Client::serve()
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto release = qScopeGuard([event] { std::free(event); });
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->state == XCB_PROPERTY_DELETE)
                nextPart(notify->window, notify->atom);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const xcb_atom_t type = reinterpret_cast<const xcb_client_message_event_t*>(event)->type;
            if (type == stop)
                return;
            if (type == resume)
                resumeAll();
            break;
        }
        default:
            break;
        }
    }
}

void IncrementalClipboardOwner::Client::answer(const xcb_selection_request_event_t* request)
{
    xcb_selection_notify_event_t notify = selectionClientNotify(request, request->property);
    const auto format = std::find_if(
        formats.cbegin(), formats.cend(), [request](const Served& served) { return served.target == request->target; });
    if (request->target == targets) {
        QList<xcb_atom_t> offered{targets};
        for (const Served& served : std::as_const(formats))
            offered.append(served.target);
        xcb_change_property(connection,
                            XCB_PROP_MODE_REPLACE,
                            request->requestor,
                            request->property,
                            XCB_ATOM_ATOM,
                            32,
                            quint32(offered.size()),
                            offered.constData());
    } else if (format != formats.cend()) {
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
        const quint32 size = format->announced.value_or(quint32(format->data.size()));
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr, 32, 1, &size);
        transfers.insert({request->requestor, request->property}, {format - formats.cbegin(), 0, false});
    } else {
        notify.property = XCB_NONE;
    }
    selectionClientSend(connection, &notify);
}

void IncrementalClipboardOwner::Client::nextPart(xcb_window_t requestor, xcb_atom_t property)
{
    const auto transfer = transfers.find({requestor, property});
    if (transfer == transfers.end())
        return;
    const Served& format = formats.at(transfer->format);
    if (format.target == stallTarget && transfer->sent >= format.data.size() / 2 && !stalled) {
        stalled = true;
        stallTarget = 0;
    }
    if (stalled) {
        transfer->waiting = true;
        return;
    }
    if (flood && transfer->sent == format.data.size())
        transfer->sent = 0;
    const qsizetype part = std::min<qsizetype>(partBytes, format.data.size() - transfer->sent);
    xcb_change_property(connection,
                        XCB_PROP_MODE_APPEND,
                        requestor,
                        property,
                        format.target,
                        8,
                        quint32(part),
                        format.data.constData() + transfer->sent);
    transfer->sent += part;
    if (part == 0)
        transfers.erase(transfer);
    xcb_flush(connection);
}

void IncrementalClipboardOwner::Client::resumeAll()
{
    stalled = false;
    QList<QPair<xcb_window_t, xcb_atom_t>> waiting;
    for (auto transfer = transfers.begin(); transfer != transfers.end(); ++transfer) {
        if (std::exchange(transfer->waiting, false))
            waiting.append(transfer.key());
    }
    for (const auto& [requestor, property] : std::as_const(waiting))
        nextPart(requestor, property);
}
