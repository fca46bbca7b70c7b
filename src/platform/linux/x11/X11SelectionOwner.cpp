#include "platform/linux/x11/X11SelectionOwner.h"

#include "platform/linux/x11/X11IncrementalTransfers.h"
#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbClient.h"
#include "platform/linux/x11/XcbHiddenWindow.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <xcb/xcb.h>

X11SelectionOwner::X11SelectionOwner()
{
    Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return;
    xcb_connection_t* c = connection.get();
    // Changes of our own window's properties tell the server's time.
    m_window = Xcb::createHiddenWindow(c, XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (!m_window)
        return;
    m_utf8Atom = Xcb::atom(c, "UTF8_STRING");
    m_textAtom = Xcb::atom(c, "TEXT");
    m_targetsAtom = Xcb::atom(c, "TARGETS");
    m_stopAtom = Xcb::atom(c, "_TAV_SELECTION_OWNER_STOP");
    m_incrAtom = Xcb::atom(c, "INCR");
    m_timeAtom = Xcb::atom(c, "_TAV_SELECTION_OWNER_TIME");
    m_multipleAtom = Xcb::atom(c, "MULTIPLE");
    m_managerAtom = Xcb::atom(c, "CLIPBOARD_MANAGER");
    m_saveTargetsAtom = Xcb::atom(c, "SAVE_TARGETS");
    m_handOverAtom = Xcb::atom(c, "_TAV_SELECTION_OWNER_SAVE");
    m_dropStaleAtom = Xcb::atom(c, "_TAV_SELECTION_OWNER_DROP_STALE");
    const QList<quint32> atoms{m_utf8Atom,
                               m_textAtom,
                               m_targetsAtom,
                               m_stopAtom,
                               m_incrAtom,
                               m_timeAtom,
                               m_multipleAtom,
                               m_managerAtom,
                               m_saveTargetsAtom,
                               m_handOverAtom,
                               m_dropStaleAtom};
    if (atoms.contains(XCB_ATOM_NONE))
        return;
    // Larger data goes in parts of at most a core-protocol request, as X toolkits hand it over: the most
    // any client sends at once without BIG-REQUESTS, and never more than our own connection may.
    const quint32 requestUnits = std::min<quint32>(xcb_get_maximum_request_length(c), 0xffff);
    m_largestPart = requestUnits * 4 - 1024;
    m_transfers = std::make_unique<X11IncrementalTransfers>(c, m_incrAtom, m_largestPart);
    m_connection = std::move(connection);
    QRandomGenerator::system()->fillRange(m_secret.data(), m_secret.size());
    m_thread = std::thread([this] { serve(); });
    m_staleTimer = std::thread([this] { dropStaleInTime(); });
}

X11SelectionOwner::~X11SelectionOwner()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_dropStaleChanged.notify_all();
    m_staleTimer.join();
    // The serving thread wakes, sees it and ends.
    sendToSelf(m_stopAtom);
    m_thread.join();
}

void X11SelectionOwner::sendToSelf(quint32 type)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_window;
    message.type = type;
    message.data.data32[0] = m_secret[0];
    message.data.data32[1] = m_secret[1];
    xcb_send_event(m_connection.get(), 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection.get());
}

void X11SelectionOwner::dropStaleInTime()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_dropStaleAt) {
            m_dropStaleChanged.wait(lock);
        } else if (std::chrono::steady_clock::now() < *m_dropStaleAt) {
            m_dropStaleChanged.wait_until(lock, *m_dropStaleAt);
        } else {
            // The serving thread drops them (the transfers are its own) and says when to wake next.
            m_dropStaleAt.reset();
            lock.unlock();
            sendToSelf(m_dropStaleAtom);
            lock.lock();
        }
    }
}

bool X11SelectionOwner::own(quint32 selection, const QString& text, const QList<Marker>& markers)
{
    if (!m_connection)
        return false;
    const QByteArray utf8 = text.toUtf8();
    Held held{{{m_utf8Atom, m_utf8Atom, utf8},
               {m_textAtom, m_utf8Atom, utf8},
               {XCB_ATOM_STRING, XCB_ATOM_STRING, text.toLatin1()}},
              3,
              {},
              {}};
    for (const Marker& marker : markers)
        held.formats.append({marker.target, marker.target, marker.data});
    return hold(selection, std::move(held));
}

bool X11SelectionOwner::own(quint32 selection, const QList<Format>& formats)
{
    if (!m_connection)
        return false;
    return hold(selection, heldFormats(formats));
}

bool X11SelectionOwner::takeBack(quint32 selection, const QList<Format>& formats)
{
    if (!m_connection)
        return false;
    quint32 time = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        time = m_takenAt.value(selection);
    }
    return time && hold(selection, heldFormats(formats), time);
}

X11SelectionOwner::Held X11SelectionOwner::heldFormats(const QList<Format>& formats) const
{
    Held held;
    for (const Format& format : formats) {
        if (format.target != m_targetsAtom)
            held.formats.append(format);
    }
    held.contentFormats = held.formats.size();
    return held;
}

quint32 X11SelectionOwner::serverTime()
{
    xcb_connection_t* c = m_connection.get();
    std::unique_lock<std::mutex> lock(m_mutex);
    const quint64 asked = ++m_timesAsked;
    // Appending nothing changes nothing but still sends the notice, with the time (ICCCM).
    xcb_change_property(c, XCB_PROP_MODE_APPEND, m_window, m_timeAtom, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    const bool seen = m_changed.wait_for(lock, std::chrono::seconds(2), [this, asked] { return m_timesSeen >= asked; });
    return seen ? m_lastTime : 0;
}

bool X11SelectionOwner::hold(quint32 selection, Held held, quint32 time)
{
    if (!time)
        time = serverTime();
    if (!time)
        return false;
    held.lastRequest = std::chrono::steady_clock::now();
    // The formats and the ownership change together: a loss noticed meanwhile is weighed against both.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held.insert(selection, std::move(held));
    // Refused by the server when another client has taken the selection at a later time.
    xcb_set_selection_owner(m_connection.get(), m_window, selection, time);
    if (stillOurs(selection)) {
        m_takenAt.insert(selection, time);
        return true;
    }
    m_held.remove(selection);
    return false;
}

void X11SelectionOwner::release(quint32 selection)
{
    if (!m_connection)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const quint32 time = m_takenAt.take(selection);
        if (!m_held.remove(selection) || !time)
            return;
        if (stillOurs(selection)) {
            xcb_set_selection_owner(m_connection.get(), XCB_NONE, selection, time);
            xcb_flush(m_connection.get());
        }
    }
    m_changed.notify_all();
}

void X11SelectionOwner::setLossHandler(LossHandler handler)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lossHandler = std::move(handler);
}

bool X11SelectionOwner::ownsNow(quint32 selection)
{
    return m_connection && stillOurs(selection);
}

quint32 X11SelectionOwner::ownerNow(quint32 selection)
{
    if (!m_connection)
        return 0;
    xcb_connection_t* c = m_connection.get();
    const auto owner = Xcb::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner ? owner->owner : 0;
}

bool X11SelectionOwner::ownInPlaceOf(quint32 selection, quint32 window, const QList<Format>& formats)
{
    // Asked again just before: a client taking it after what it serves was looked at is not replaced.
    return window && ownerNow(selection) == window && hold(selection, heldFormats(formats));
}

bool X11SelectionOwner::waitUntilTaken(quint32 selection, int timeoutMs, int quietMs, const Taker& counts)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const auto held = m_held.constFind(selection);
        return held == m_held.constEnd() || takenBy(*held, counts);
    });
    // Applications may ask for more formats right after the text: each request starts the quiet time again.
    const auto quiet = std::chrono::milliseconds(quietMs);
    while (true) {
        const auto held = m_held.constFind(selection);
        if (held == m_held.constEnd() || !takenBy(*held, counts))
            return false;
        const auto until = held->lastRequest + quiet;
        if (std::chrono::steady_clock::now() >= until)
            return true;
        m_changed.wait_until(lock, until);
    }
}

std::optional<std::chrono::milliseconds> X11SelectionOwner::sinceLastRequest(quint32 selection)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_held.constFind(selection);
    if (held == m_held.constEnd())
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - held->lastRequest);
}

bool X11SelectionOwner::takenBy(const Held& held, const Taker& counts)
{
    return counts ? std::any_of(held.takers.cbegin(), held.takers.cend(), counts) : !held.takers.isEmpty();
}

bool X11SelectionOwner::sameClient(quint32 requestor, quint32 window) const
{
    return m_connection && Xcb::sameClient(m_connection.get(), requestor, window);
}

bool X11SelectionOwner::handOver(quint32 selection, int timeoutMs)
{
    if (!m_connection)
        return false;
    xcb_connection_t* c = m_connection.get();
    const auto manager = Xcb::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_managerAtom), nullptr));
    if (!manager || manager->owner == XCB_NONE)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto held = m_held.constFind(selection);
    if (held == m_held.constEnd() || !stillOurs(selection))
        return false;
    // The content only: markers stay with us.
    QList<quint32> targets;
    for (qsizetype i = 0; i < held->contentFormats; ++i)
        targets.append(held->formats.at(i).target);
    xcb_change_property(c,
                        XCB_PROP_MODE_REPLACE,
                        m_window,
                        m_handOverAtom,
                        XCB_ATOM_ATOM,
                        32,
                        quint32(targets.size()),
                        targets.constData());
    const quint64 asked = ++m_handOversAsked;
    xcb_convert_selection(c, m_window, m_managerAtom, m_saveTargetsAtom, m_handOverAtom, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The manager asks for the formats meanwhile, which the serving thread answers.
    const bool answered = m_changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this, asked] { return m_handOversAnswered >= asked; });
    return answered && m_handedOver;
}

bool X11SelectionOwner::stillOurs(quint32 selection)
{
    xcb_connection_t* c = m_connection.get();
    const auto owner = Xcb::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner == m_window;
}

void X11SelectionOwner::serve()
{
    xcb_connection_t* c = m_connection.get();
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const auto release = qScopeGuard([event] { std::free(event); });
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            answer({request->owner,
                    request->requestor,
                    request->selection,
                    request->target,
                    request->property,
                    request->time});
            break;
        }
        case XCB_SELECTION_CLEAR:
            lose(reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection);
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (notify->requestor == m_window && notify->selection == m_managerAtom
                && notify->target == m_saveTargetsAtom) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_handOversAnswered;
                    m_handedOver = notify->property != XCB_NONE;
                }
                m_changed.notify_all();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_window && notify->atom == m_timeAtom) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_lastTime = notify->time;
                    ++m_timesSeen;
                }
                m_changed.notify_all();
                break;
            }
            if (const std::optional<quint32> selection = m_transfers->handle(event)) {
                // A part asked for is a request like any other: the selection is still in use.
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    const auto held = m_held.find(*selection);
                    if (held != m_held.end())
                        held->lastRequest = std::chrono::steady_clock::now();
                }
                m_changed.notify_all();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            m_transfers->handle(event);
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // Any client may send our window a message: only our own carry the secret.
            if (message->window != m_window || message->data.data32[0] != m_secret[0]
                || message->data.data32[1] != m_secret[1])
                break;
            if (message->type == m_stopAtom)
                return;
            if (message->type == m_dropStaleAtom)
                m_transfers->dropStale();
            break;
        }
        default:
            break;
        }
        const std::optional<std::chrono::steady_clock::time_point> nextStale = m_transfers->nextStale();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (nextStale == m_dropStaleAt)
                continue;
            m_dropStaleAt = nextStale;
        }
        m_dropStaleChanged.notify_all();
    }
}

void X11SelectionOwner::lose(quint32 selection)
{
    LossHandler handler;
    {
        // A late notice of an ownership we have since taken again is not a loss.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (stillOurs(selection))
            return;
        m_held.remove(selection);
        handler = m_lossHandler;
    }
    m_changed.notify_all();
    if (handler)
        handler(selection);
}

void X11SelectionOwner::answer(const Request& request)
{
    xcb_connection_t* c = m_connection.get();
    // Clients of before ICCCM 2 name no property: the target stands for it.
    const quint32 property = request.property != XCB_NONE ? request.property : request.target;
    bool answered = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto held = m_held.find(request.selection);
        // Our own window never asks: such a request is another client's, and a transfer to our window would
        // take over the events our window is watched for.
        if (held != m_held.end() && request.owner == m_window && request.requestor != m_window) {
            answered = request.target == m_multipleAtom
                ? putEach(*held, request.selection, request.requestor, property)
                : put(*held, request.selection, request.requestor, request.target, property);
            held->lastRequest = std::chrono::steady_clock::now();
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : XCB_NONE;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
    if (answered)
        m_changed.notify_all();
}

bool X11SelectionOwner::put(Held& held, quint32 selection, quint32 requestor, quint32 target, quint32 property)
{
    xcb_connection_t* c = m_connection.get();
    if (target == m_targetsAtom) {
        QList<quint32> targets{m_targetsAtom, m_multipleAtom};
        for (const Format& f : std::as_const(held.formats))
            targets.append(f.target);
        xcb_change_property(c,
                            XCB_PROP_MODE_REPLACE,
                            requestor,
                            property,
                            XCB_ATOM_ATOM,
                            32,
                            quint32(targets.size()),
                            targets.constData());
        return true;
    }
    const auto format =
        std::find_if(held.formats.cbegin(), held.formats.cend(), [&](const Format& f) { return f.target == target; });
    if (format == held.formats.cend())
        return false;
    if (m_transfers->needsParts(format->data.size())) {
        if (!m_transfers->begin(selection, requestor, property, format->type, format->data))
            return false;
    } else {
        xcb_change_property(c,
                            XCB_PROP_MODE_REPLACE,
                            requestor,
                            property,
                            format->type,
                            8,
                            quint32(format->data.size()),
                            format->data.constData());
    }
    if (format - held.formats.cbegin() < held.contentFormats && !held.takers.contains(requestor))
        held.takers.append(requestor);
    return true;
}

bool X11SelectionOwner::putEach(Held& held, quint32 selection, quint32 requestor, quint32 property)
{
    xcb_connection_t* c = m_connection.get();
    constexpr quint32 mostPairs = 256;
    const auto list = Xcb::own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, mostPairs * 2), nullptr));
    if (!list || list->format != 32)
        return false;
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(list.get()));
    QList<quint32> pairs(values, values + xcb_get_property_value_length(list.get()) / 4);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        const quint32 target = pairs.at(i);
        const quint32 pairProperty = pairs.at(i + 1);
        const bool given = target != m_multipleAtom && pairProperty != XCB_NONE && pairProperty != property
            && put(held, selection, requestor, target, pairProperty);
        if (!given)
            pairs[i + 1] = XCB_NONE;
    }
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, requestor, property, list->type, 32, quint32(pairs.size()), pairs.constData());
    return true;
}
