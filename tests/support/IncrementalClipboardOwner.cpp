#include "IncrementalClipboardOwner.h"

#include <QHash>
#include <QScopeGuard>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

} // namespace

struct IncrementalClipboardOwner::Client
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t stop = 0;
    xcb_atom_t target = 0;
    QByteArray data;
    int partBytes = 0;
    // Bytes sent so far to each requestor's property.
    QHash<QPair<xcb_window_t, xcb_atom_t>, qsizetype> sent;
    std::thread thread;

    void serve();
    void answer(const xcb_selection_request_event_t* request);
    void nextPart(const xcb_property_notify_event_t* notify);
};

IncrementalClipboardOwner::IncrementalClipboardOwner(const QByteArray& target, const QByteArray& data, int partBytes)
    : m_client(std::make_unique<Client>())
{
    Client& client = *m_client;
    client.connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = client.connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    client.window = xcb_generate_id(c);
    xcb_create_window(c, 0, client.window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, nullptr);
    client.clipboard = atom(c, "CLIPBOARD");
    client.targets = atom(c, "TARGETS");
    client.incr = atom(c, "INCR");
    client.stop = atom(c, "_TAV_TEST_OWNER_STOP");
    client.target = atom(c, target.constData());
    client.data = data;
    client.partBytes = partBytes;
    client.thread = std::thread([&client] { client.serve(); });
}

IncrementalClipboardOwner::~IncrementalClipboardOwner()
{
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = m_client->window;
    stop.type = m_client->stop;
    xcb_send_event(m_client->connection, 0, m_client->window, 0, reinterpret_cast<const char*>(&stop));
    xcb_flush(m_client->connection);
    m_client->thread.join();
    xcb_disconnect(m_client->connection);
}

bool IncrementalClipboardOwner::own()
{
    xcb_connection_t* c = m_client->connection;
    xcb_set_selection_owner(c, m_client->window, m_client->clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_client->clipboard), nullptr);
    const bool owned = reply && reply->owner == m_client->window;
    std::free(reply);
    return owned;
}

void IncrementalClipboardOwner::Client::serve()
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto release = qScopeGuard([event] { std::free(event); });
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_PROPERTY_NOTIFY:
            nextPart(reinterpret_cast<const xcb_property_notify_event_t*>(event));
            break;
        case XCB_CLIENT_MESSAGE:
            if (reinterpret_cast<const xcb_client_message_event_t*>(event)->type == stop)
                return;
            break;
        default:
            break;
        }
    }
}

void IncrementalClipboardOwner::Client::answer(const xcb_selection_request_event_t* request)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = request->property;
    if (request->target == targets) {
        const xcb_atom_t offered[] = {targets, target};
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, XCB_ATOM_ATOM, 32, 2, offered);
    } else if (request->target == target) {
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
        const quint32 size = quint32(data.size());
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr, 32, 1, &size);
        sent.insert({request->requestor, request->property}, 0);
    } else {
        notify.property = XCB_NONE;
    }
    xcb_send_event(connection, 0, request->requestor, 0, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

void IncrementalClipboardOwner::Client::nextPart(const xcb_property_notify_event_t* notify)
{
    const auto transfer = sent.find({notify->window, notify->atom});
    if (notify->state != XCB_PROPERTY_DELETE || transfer == sent.end())
        return;
    const qsizetype part = std::min<qsizetype>(partBytes, data.size() - *transfer);
    xcb_change_property(connection,
                        XCB_PROP_MODE_APPEND,
                        notify->window,
                        notify->atom,
                        target,
                        8,
                        quint32(part),
                        data.constData() + *transfer);
    *transfer += part;
    if (part == 0)
        sent.erase(transfer);
    xcb_flush(connection);
}
