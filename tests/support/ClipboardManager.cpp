#include "ClipboardManager.h"

#include "SelectionClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QScopeGuard>
#include <cstdlib>
#include <poll.h>
#include <thread>

namespace {

// How long the manager waits for the owner to answer its request.
constexpr int ownerTimeoutMs = 5000;

} // namespace

struct ClipboardManager::Client
{
    struct Saved
    {
        xcb_atom_t target = 0;
        xcb_atom_t type = 0;
        QByteArray data;
    };

    Behaviour behaviour = Behaviour::saves;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t manager = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t saveTargets = 0;
    xcb_atom_t multiple = 0;
    xcb_atom_t atomPair = 0;
    xcb_atom_t pairsProperty = 0;
    xcb_atom_t stop = 0;
    QList<Saved> saved;
    std::thread thread;

    void serve();
    void answer(const xcb_selection_request_event_t* request);
    // Takes the listed formats from the clipboard's owner; true when it answered.
    bool save(const QList<xcb_atom_t>& wanted);
    xcb_selection_notify_event_t* waitForNotify();
    xcb_atom_t property(int index)
    {
        return selectionClientAtom(connection,
                                   QByteArray("_TAV_TEST_MANAGER_" + QByteArray::number(index)).constData());
    }
};

ClipboardManager::ClipboardManager(Behaviour behaviour)
    : m_client(std::make_unique<Client>())
{
    Client& client = *m_client;
    client.behaviour = behaviour;
    client.connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = client.connection;
    client.window = selectionClientWindow(c, XCB_EVENT_MASK_PROPERTY_CHANGE);
    client.clipboard = selectionClientAtom(c, "CLIPBOARD");
    client.manager = selectionClientAtom(c, "CLIPBOARD_MANAGER");
    client.targets = selectionClientAtom(c, "TARGETS");
    client.saveTargets = selectionClientAtom(c, "SAVE_TARGETS");
    client.multiple = selectionClientAtom(c, "MULTIPLE");
    client.atomPair = selectionClientAtom(c, "ATOM_PAIR");
    client.pairsProperty = selectionClientAtom(c, "_TAV_TEST_MANAGER_PAIRS");
    client.stop = selectionClientAtom(c, "_TAV_TEST_MANAGER_STOP");
}

ClipboardManager::~ClipboardManager()
{
    if (m_client->thread.joinable()) {
        selectionClientSendToSelf(m_client->connection, m_client->window, m_client->stop);
        m_client->thread.join();
    }
    xcb_disconnect(m_client->connection);
}

bool ClipboardManager::own()
{
    if (!m_client->thread.joinable())
        m_client->thread = std::thread([client = m_client.get()] { client->serve(); });
    return selectionClientTake(m_client->connection, m_client->window, m_client->manager);
}

unsigned ClipboardManager::window() const
{
    return m_client->window;
}

void ClipboardManager::Client::serve()
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto release = qScopeGuard([event] { std::free(event); });
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST)
            answer(reinterpret_cast<const xcb_selection_request_event_t*>(event));
        if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<const xcb_client_message_event_t*>(event)->type == stop)
            return;
    }
}

void ClipboardManager::Client::answer(const xcb_selection_request_event_t* request)
{
    xcb_selection_notify_event_t notify = selectionClientNotify(request, XCB_NONE);
    if (request->selection == manager && request->target == saveTargets) {
        if (behaviour == Behaviour::neverAnswers)
            return;
        QList<xcb_atom_t> wanted;
        if (request->property != XCB_NONE) {
            xcb_get_property_reply_t* list = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, request->requestor, request->property, XCB_ATOM_ATOM, 0, 1024),
                nullptr);
            if (list) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(list));
                wanted = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(list) / 4);
                std::free(list);
            }
        }
        if (!wanted.isEmpty() && save(wanted)) {
            xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
            notify.property = request->property;
        }
    } else if (request->selection == clipboard && request->target == targets) {
        QList<xcb_atom_t> offered{targets};
        for (const Saved& format : std::as_const(saved))
            offered.append(format.target);
        xcb_change_property(connection,
                            XCB_PROP_MODE_REPLACE,
                            request->requestor,
                            request->property,
                            XCB_ATOM_ATOM,
                            32,
                            quint32(offered.size()),
                            offered.constData());
        notify.property = request->property;
    } else if (request->selection == clipboard) {
        for (const Saved& format : std::as_const(saved)) {
            if (format.target != request->target)
                continue;
            xcb_change_property(connection,
                                XCB_PROP_MODE_REPLACE,
                                request->requestor,
                                request->property,
                                format.type,
                                8,
                                quint32(format.data.size()),
                                format.data.constData());
            notify.property = request->property;
        }
    }
    selectionClientSend(connection, &notify);
}

bool ClipboardManager::Client::save(const QList<xcb_atom_t>& wanted)
{
    QList<xcb_atom_t> pairs;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        pairs << wanted.at(i) << property(int(i));
    xcb_change_property(connection,
                        XCB_PROP_MODE_REPLACE,
                        window,
                        pairsProperty,
                        atomPair,
                        32,
                        quint32(pairs.size()),
                        pairs.constData());
    xcb_convert_selection(connection, window, clipboard, multiple, pairsProperty, XCB_CURRENT_TIME);
    xcb_flush(connection);
    xcb_selection_notify_event_t* notify = waitForNotify();
    const bool answered = notify && notify->property == pairsProperty;
    std::free(notify);
    if (!answered)
        return false;
    xcb_get_property_reply_t* given = xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, pairsProperty, XCB_ATOM_ANY, 0, 1024), nullptr);
    if (!given)
        return false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(given));
    const QList<xcb_atom_t> answeredPairs(values, values + xcb_get_property_value_length(given) / 4);
    std::free(given);
    saved.clear();
    for (qsizetype i = 0; i + 1 < answeredPairs.size(); i += 2) {
        if (answeredPairs.at(i + 1) == XCB_NONE)
            continue;
        xcb_get_property_reply_t* data = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 1, window, answeredPairs.at(i + 1), XCB_ATOM_ANY, 0, 0x1fffffff),
            nullptr);
        if (!data)
            continue;
        saved.append(
            {answeredPairs.at(i),
             data->type,
             QByteArray(static_cast<const char*>(xcb_get_property_value(data)), xcb_get_property_value_length(data))});
        std::free(data);
    }
    return !saved.isEmpty();
}

xcb_selection_notify_event_t* ClipboardManager::Client::waitForNotify()
{
    const QDeadlineTimer deadline(ownerTimeoutMs);
    while (!deadline.hasExpired()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY)
                return reinterpret_cast<xcb_selection_notify_event_t*>(event);
            std::free(event);
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(deadline.remainingTime()));
    }
    return nullptr;
}
