#include "platform/linux/x11/X11SelectionReader.h"

#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbHiddenWindow.h"

#include <QDeadlineTimer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <limits>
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

std::atomic<bool> readsAbandoned{false};

// The next event of the type, or null once the deadline passes, the connection fails or reads are abandoned.
xcb_generic_event_t* waitForEvent(xcb_connection_t* c, qint64 deadline, int responseType)
{
    for (;;) {
        if (readsAbandoned)
            return nullptr;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == responseType)
                return event;
            std::free(event);
        }
        const qint64 left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(c))
            return nullptr;
        // Woken now and then to see whether the reads were abandoned.
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, int(std::min<qint64>(left, 50)));
    }
}

QByteArray nameOf(const xcb_get_atom_name_reply_t* reply)
{
    return QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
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
    m_targetsAtom = Xcb::atom(c, "TARGETS");
    if (!m_property || !m_utf8Atom || !m_incrAtom || !m_targetsAtom)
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

void X11SelectionReader::abandonReads()
{
    readsAbandoned = true;
}

bool X11SelectionReader::hasOwner(quint32 selection)
{
    if (!m_connection)
        return false;
    xcb_connection_t* c = m_connection.get();
    auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return false;
    // Answers to an earlier read that gave up waiting are not this read's.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(c))
        std::free(stale);
    return true;
}

std::optional<QString> X11SelectionReader::read(quint32 selection, int timeoutMs)
{
    const std::lock_guard<QMutex> lock(m_mutex);
    if (!hasOwner(selection))
        return std::nullopt;
    const qint64 deadline = now() + timeoutMs;
    if (auto text = convert(selection, m_utf8Atom, deadline))
        return text;
    return convert(selection, XCB_ATOM_STRING, deadline);
}

std::optional<QString> X11SelectionReader::convert(quint32 selection, quint32 target, qint64 deadline)
{
    const std::optional<Converted> converted =
        convertBytes(selection, target, deadline, std::numeric_limits<qsizetype>::max());
    if (!converted || converted->format != 8)
        return std::nullopt;
    return target == m_utf8Atom ? QString::fromUtf8(converted->data) : QString::fromLatin1(converted->data);
}

std::optional<X11SelectionReader::Converted> X11SelectionReader::convertBytes(quint32 selection,
                                                                              quint32 target,
                                                                              qint64 deadline,
                                                                              qsizetype maxBytes,
                                                                              bool* abandoned)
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
        c, xcb_get_property(c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty), nullptr));
    if (!property)
        return std::nullopt;
    Converted converted{property->type, property->format, {}};
    if (property->type == m_incrAtom) {
        // Its value is a lower bound of the size: a transfer too large is never started.
        const int announced = xcb_get_property_value_length(property.get()) >= 4
            ? *static_cast<const qint32*>(xcb_get_property_value(property.get()))
            : 0;
        if (announced > maxBytes) {
            if (abandoned)
                *abandoned = true;
            // The owner starts once the property is deleted, which a later read would do: later reads use
            // another property.
            m_property = Xcb::atom(
                c, QByteArray("_TAV_SELECTION_").append(QByteArray::number(++m_abandonedTransfers)).constData());
            return std::nullopt;
        }
        xcb_delete_property(c, m_window, m_property);
        // The parts carry the data's own type and format: INCR only announced them.
        std::optional<Converted> parts = incrementally(deadline);
        if (!parts || parts->data.size() > maxBytes)
            return std::nullopt;
        return parts;
    }
    // Deleted once read, as the owner may wait for that.
    xcb_delete_property(c, m_window, m_property);
    xcb_flush(c);
    const int length = xcb_get_property_value_length(property.get());
    if (length > maxBytes)
        return std::nullopt;
    converted.data = QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())), length);
    return converted;
}

QList<quint32> X11SelectionReader::targets(quint32 selection, qint64 deadline)
{
    const std::optional<Converted> converted = convertBytes(selection, m_targetsAtom, deadline, 64 * 1024);
    QList<quint32> atoms;
    if (!converted || converted->format != 32)
        return atoms;
    const auto* values = reinterpret_cast<const quint32*>(converted->data.constData());
    for (qsizetype i = 0; i < converted->data.size() / 4; ++i)
        atoms.append(values[i]);
    return atoms;
}

QList<X11SelectionReader::Format> X11SelectionReader::readFormats(quint32 selection, qsizetype maxBytes, int timeoutMs)
{
    const std::lock_guard<QMutex> lock(m_mutex);
    QList<Format> formats;
    if (!hasOwner(selection))
        return formats;
    xcb_connection_t* c = m_connection.get();
    const qint64 deadline = now() + timeoutMs;
    const QList<quint32> offered = targets(selection, deadline);
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (const quint32 target : offered)
        cookies.append(xcb_get_atom_name(c, target));
    QList<std::pair<quint32, QByteArray>> named;
    for (qsizetype i = 0; i < offered.size(); ++i) {
        auto reply = own(xcb_get_atom_name_reply(c, cookies.at(i), nullptr));
        if (reply)
            named.append({offered.at(i), nameOf(reply.get())});
    }
    // Requests about the selection rather than formats of its content.
    static const QList<QByteArray> notContent = {
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "LENGTH"};
    const auto isText = [](const QByteArray& name) {
        return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT"
            || name.startsWith("text/");
    };
    std::stable_partition(named.begin(), named.end(), [&](const auto& target) { return isText(target.second); });
    qsizetype total = 0;
    for (const auto& [target, name] : std::as_const(named)) {
        if (notContent.contains(name) || now() >= deadline)
            continue;
        bool abandoned = false;
        const std::optional<Converted> converted =
            convertBytes(selection, target, deadline, maxBytes - total, &abandoned);
        // The owner still waits to hand that transfer over: nothing more is asked of it.
        if (abandoned)
            break;
        if (!converted || converted->format != 8)
            continue;
        QByteArray type = name;
        if (converted->type != target) {
            auto typeName = own(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, converted->type), nullptr));
            if (!typeName)
                continue;
            type = nameOf(typeName.get());
        }
        total += converted->data.size();
        formats.append({name, type, converted->data});
    }
    if (formats.isEmpty() && offered.isEmpty()) {
        // An owner that lists no targets may still give text.
        if (auto text = convert(selection, m_utf8Atom, deadline))
            formats.append({"UTF8_STRING", "UTF8_STRING", text->toUtf8()});
    }
    return formats;
}

std::optional<X11SelectionReader::Converted> X11SelectionReader::incrementally(qint64 deadline)
{
    // The owner puts each part on the property once we have deleted the one before; an empty part ends it.
    xcb_connection_t* c = m_connection.get();
    xcb_flush(c);
    Converted converted;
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
        if (converted.type == XCB_NONE) {
            converted.type = part->type;
            converted.format = part->format;
        }
        if (length == 0)
            return converted;
        converted.data.append(static_cast<const char*>(xcb_get_property_value(part.get())), length);
    }
    return std::nullopt;
}
