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

// The units xcb counts a property's length in (32 bits) that hold the bytes and one more: a property
// longer than the bytes then shows itself.
quint32 unitsBeyond(qsizetype bytes)
{
    constexpr qsizetype mostUnits = 0x1fffffff;
    return quint32(std::min(bytes / 4 + 1, mostUnits));
}

std::atomic<bool> readsAbandoned{false};

// The next event of the type, or null once the deadline passes, the connection fails or reads are abandoned.
// The deadline is checked before every event: an owner that keeps sending never holds a read past it.
xcb_generic_event_t* waitForEvent(xcb_connection_t* c, qint64 deadline, int responseType)
{
    for (;;) {
        if (readsAbandoned)
            return nullptr;
        const qint64 left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(c))
            return nullptr;
        if (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == responseType)
                return event;
            std::free(event);
            continue;
        }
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
    m_quietMs = timeoutMs;
    const qint64 deadline = now() + timeoutMs;
    if (auto text = convert(selection, m_utf8Atom, deadline))
        return text;
    return convert(selection, XCB_ATOM_STRING, deadline);
}

std::optional<QString> X11SelectionReader::convert(quint32 selection, quint32 target, qint64 deadline)
{
    const Answer answer = convertBytes(selection, target, deadline, std::numeric_limits<qsizetype>::max());
    if (answer.outcome != Outcome::taken || answer.converted.format != 8)
        return std::nullopt;
    const QByteArray& data = answer.converted.data;
    return target == m_utf8Atom ? QString::fromUtf8(data) : QString::fromLatin1(data);
}

X11SelectionReader::Answer
X11SelectionReader::convertBytes(quint32 selection, quint32 target, qint64 deadline, qsizetype maxBytes)
{
    xcb_connection_t* c = m_connection.get();
    xcb_delete_property(c, m_window, m_property);
    xcb_convert_selection(c, m_window, selection, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The owner may still answer, or go on with parts, on this window: no later read shares it.
    const auto cutOff = [this](Outcome outcome) {
        renewWindow();
        return Answer{outcome, {}};
    };
    for (;;) {
        xcb_generic_event_t* event = waitForEvent(c, quietUntil(deadline), XCB_SELECTION_NOTIFY);
        if (!event)
            return cutOff(Outcome::late);
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        const bool ours = notify->requestor == m_window && notify->selection == selection && notify->target == target;
        const quint32 answeredOn = notify->property;
        std::free(event);
        if (!ours)
            continue;
        if (answeredOn == XCB_NONE)
            return {};
        if (answeredOn != m_property)
            return cutOff(Outcome::refused);
        break;
    }
    auto property = own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, unitsBeyond(maxBytes)), nullptr));
    if (!property)
        return cutOff(Outcome::refused);
    if (property->type == m_incrAtom) {
        // Its value is a lower bound of the size: a transfer too large is never started.
        const quint32 announced = xcb_get_property_value_length(property.get()) >= 4
            ? *static_cast<const quint32*>(xcb_get_property_value(property.get()))
            : 0;
        if (qint64(announced) > maxBytes)
            return cutOff(Outcome::tooLarge);
        // Deleting the announcement starts the transfer.
        xcb_delete_property(c, m_window, m_property);
        Answer parts = incrementally(deadline, maxBytes);
        if (parts.outcome != Outcome::taken)
            renewWindow();
        return parts;
    }
    // Deleted once read, as the owner may wait for that; whole or not, nothing more comes.
    xcb_delete_property(c, m_window, m_property);
    xcb_flush(c);
    if (property->type == XCB_NONE)
        return {};
    const int length = xcb_get_property_value_length(property.get());
    if (property->bytes_after > 0 || length > maxBytes)
        return {Outcome::tooLarge, {}};
    return {Outcome::taken,
            {property->type,
             property->format,
             QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())), length)}};
}

QList<quint32> X11SelectionReader::targets(quint32 selection, qint64 deadline)
{
    const Answer answer = convertBytes(selection, m_targetsAtom, deadline, 64 * 1024);
    QList<quint32> atoms;
    if (answer.outcome != Outcome::taken || answer.converted.format != 32)
        return atoms;
    const QByteArray& data = answer.converted.data;
    const auto* values = reinterpret_cast<const quint32*>(data.constData());
    for (qsizetype i = 0; i < data.size() / 4; ++i)
        atoms.append(values[i]);
    return atoms;
}

X11SelectionReader::Formats
X11SelectionReader::readFormats(quint32 selection, qsizetype maxBytes, int quietMs, int timeoutMs)
{
    const std::lock_guard<QMutex> lock(m_mutex);
    Formats formats;
    if (!hasOwner(selection))
        return formats;
    m_quietMs = quietMs;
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
        if (notContent.contains(name))
            continue;
        if (now() >= deadline) {
            formats.left.append(name);
            continue;
        }
        // One that does not fit beside those before it is left out; the next may still fit.
        const Answer answer = convertBytes(selection, target, deadline, maxBytes - total);
        if (answer.outcome == Outcome::tooLarge || answer.outcome == Outcome::late)
            formats.left.append(name);
        if (answer.outcome != Outcome::taken || answer.converted.format != 8)
            continue;
        QByteArray type = name;
        if (answer.converted.type != target) {
            auto typeName = own(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, answer.converted.type), nullptr));
            if (!typeName)
                continue;
            type = nameOf(typeName.get());
        }
        total += answer.converted.data.size();
        formats.kept.append({name, type, answer.converted.data});
    }
    if (formats.kept.isEmpty() && offered.isEmpty()) {
        // An owner that lists no targets may still give text.
        if (auto text = convert(selection, m_utf8Atom, deadline))
            formats.kept.append({"UTF8_STRING", "UTF8_STRING", text->toUtf8()});
    }
    return formats;
}

X11SelectionReader::Answer X11SelectionReader::incrementally(qint64 deadline, qsizetype maxBytes)
{
    // The owner puts each part on the property once we have deleted the one before; an empty part ends it.
    xcb_connection_t* c = m_connection.get();
    xcb_flush(c);
    Answer answer{Outcome::late, {}};
    Converted& converted = answer.converted;
    while (xcb_generic_event_t* event = waitForEvent(c, quietUntil(deadline), XCB_PROPERTY_NOTIFY)) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const bool newPart =
            notify->window == m_window && notify->atom == m_property && notify->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!newPart)
            continue;
        // Deleted as it is read, unless it holds more than the budget has left (then left as it is).
        const qsizetype left = maxBytes - converted.data.size();
        auto part = own(xcb_get_property_reply(
            c, xcb_get_property(c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, unitsBeyond(left)), nullptr));
        xcb_flush(c);
        if (!part)
            return {Outcome::refused, {}};
        // Gone already: the notice of a part taken together with an earlier one, not an empty part.
        if (part->type == XCB_NONE)
            continue;
        const int length = xcb_get_property_value_length(part.get());
        if (part->bytes_after > 0 || length > left)
            return {Outcome::tooLarge, {}};
        if (converted.type == XCB_NONE) {
            converted.type = part->type;
            converted.format = part->format;
        } else if (part->type != converted.type || part->format != converted.format) {
            // Not a part of this transfer.
            return {Outcome::refused, {}};
        }
        if (length == 0) {
            answer.outcome = Outcome::taken;
            return answer;
        }
        converted.data.append(static_cast<const char*>(xcb_get_property_value(part.get())), length);
    }
    return {Outcome::late, {}};
}

qint64 X11SelectionReader::quietUntil(qint64 deadline) const
{
    return std::min(deadline, now() + m_quietMs);
}

void X11SelectionReader::renewWindow()
{
    xcb_connection_t* c = m_connection.get();
    const quint32 window = Xcb::createHiddenWindow(c, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Whatever its owner still writes there fails with the window: nothing of it reaches a later read.
    xcb_destroy_window(c, m_window);
    xcb_flush(c);
    const QMutexLocker lock(&readerWindowsMutex);
    readerWindows.remove(m_window);
    m_window = window;
    readerWindows.insert(window);
}
