#include "X11SelectionReader.h"

#include "XcbAtom.h"
#include "XcbHiddenWindow.h"

#include <QDeadlineTimer>
#include <QSet>
#include <mutex>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Xcb::own;

qint64 now()
{
    return QDeadlineTimer::current().deadline();
}

// The whole property at once: xcb counts its length in 32-bit units.
constexpr quint32 wholeProperty = 0x1fffffff;

// The next event of the type, or null once the deadline passes or the connection fails.
xcb_generic_event_t* waitForEvent(xcb_connection_t* c, qint64 deadline, int responseType)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == responseType)
                return event;
            std::free(event);
        }
        const qint64 left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(c))
            return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
}

// The windows of this process's readers.
QMutex readerWindowsMutex;
QSet<quint32> readerWindows;

} // namespace

X11SelectionReader::X11SelectionReader()
{
    Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return;
    xcb_connection_t* c = connection.get();
    // Property changes tell when an incremental transfer has its next part ready.
    m_window = Xcb::createHiddenWindow(c, XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (!m_window)
        return;
    m_property = Xcb::atom(c, "_TAV_SELECTION");
    m_utf8Atom = Xcb::atom(c, "UTF8_STRING");
    m_incrAtom = Xcb::atom(c, "INCR");
    if (!m_property || !m_utf8Atom || !m_incrAtom)
        return;
    m_connection = std::move(connection);
    const QMutexLocker lock(&readerWindowsMutex);
    readerWindows.insert(m_window);
}

X11SelectionReader::~X11SelectionReader()
{
    if (!m_connection)
        return;
    const QMutexLocker lock(&readerWindowsMutex);
    readerWindows.remove(m_window);
}

bool X11SelectionReader::isReaderWindow(quint32 window)
{
    const QMutexLocker lock(&readerWindowsMutex);
    return readerWindows.contains(window);
}

std::optional<QString> X11SelectionReader::read(quint32 selection, int timeoutMs)
{
    const std::lock_guard<QMutex> lock(m_mutex);
    if (!m_connection)
        return std::nullopt;
    xcb_connection_t* c = m_connection.get();
    auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    // Answers to an earlier read that gave up waiting are not this read's.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(c))
        std::free(stale);
    const qint64 deadline = now() + timeoutMs;
    if (auto text = convert(selection, m_utf8Atom, deadline))
        return text;
    return convert(selection, XCB_ATOM_STRING, deadline);
}

std::optional<QString> X11SelectionReader::convert(quint32 selection, quint32 target, qint64 deadline)
{
    xcb_connection_t* c = m_connection.get();
    xcb_delete_property(c, m_window, m_property);
    xcb_convert_selection(c, m_window, selection, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool answered = false;
    while (!answered) {
        xcb_generic_event_t* event = waitForEvent(c, deadline, XCB_SELECTION_NOTIFY);
        if (!event)
            return std::nullopt;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        const bool ours = notify->requestor == m_window && notify->selection == selection && notify->target == target;
        const bool refused = notify->property == XCB_NONE;
        std::free(event);
        if (ours && refused)
            return std::nullopt;
        answered = ours;
    }
    auto property = own(xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty), nullptr));
    if (!property)
        return std::nullopt;
    QByteArray bytes;
    if (property->type == m_incrAtom) {
        const std::optional<QByteArray> parts = incrementally(deadline);
        if (!parts)
            return std::nullopt;
        bytes = *parts;
    } else if (property->format == 8) {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                           xcb_get_property_value_length(property.get()));
    } else {
        return std::nullopt;
    }
    return target == m_utf8Atom ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

std::optional<QByteArray> X11SelectionReader::incrementally(qint64 deadline)
{
    // The owner puts each part on the property once we have deleted the one before; an empty part ends it.
    xcb_connection_t* c = m_connection.get();
    xcb_flush(c);
    QByteArray bytes;
    while (xcb_generic_event_t* event = waitForEvent(c, deadline, XCB_PROPERTY_NOTIFY)) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const bool newPart =
            notify->window == m_window && notify->atom == m_property && notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!newPart)
            continue;
        auto part = own(xcb_get_property_reply(
            c, xcb_get_property(c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty), nullptr));
        xcb_flush(c);
        if (!part)
            return std::nullopt;
        const int length = xcb_get_property_value_length(part.get());
        if (length == 0)
            return bytes;
        bytes.append(static_cast<const char*>(xcb_get_property_value(part.get())), length);
    }
    return std::nullopt;
}
