#include "platform/linux/x11/X11IncrementalTransfers.h"

#include "platform/linux/x11/XcbOwnership.h"

#include <algorithm>
#include <xcb/xcb.h>

namespace {

// Transfers under way at once; beyond, the oldest is given up.
constexpr qsizetype mostTransfers = 16;

} // namespace

X11IncrementalTransfers::X11IncrementalTransfers(xcb_connection_t* connection, quint32 incrAtom, quint32 largestPart)
    : m_connection(connection)
    , m_incrAtom(incrAtom)
    , m_largestPart(largestPart)
{ }

bool X11IncrementalTransfers::begin(quint32 selection,
                                    quint32 requestor,
                                    quint32 property,
                                    quint32 type,
                                    const QByteArray& data)
{
    // Asked again on the same property: the earlier transfer is over for the requestor.
    const auto same = std::find_if(m_transfers.cbegin(), m_transfers.cend(), [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    if (same != m_transfers.cend())
        m_transfers.erase(same);
    if (m_transfers.size() >= mostTransfers)
        forget(0);
    // Watched before the requestor hears of the transfer, or its first deletion could pass unseen.
    xcb_connection_t* c = m_connection;
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (Xcb::own(xcb_request_check(c, xcb_change_window_attributes_checked(c, requestor, XCB_CW_EVENT_MASK, &mask))))
        return false;
    const quint32 size = quint32(data.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, m_incrAtom, 32, 1, &size);
    m_transfers.append({selection, requestor, property, type, data, 0, std::chrono::steady_clock::now()});
    return true;
}

std::optional<quint32> X11IncrementalTransfers::handle(const xcb_generic_event_t* event)
{
    const int responseType = event->response_type & 0x7f;
    if (responseType == XCB_DESTROY_NOTIFY) {
        const quint32 window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        m_transfers.removeIf([window](const Transfer& transfer) { return transfer.requestor == window; });
        return std::nullopt;
    }
    if (responseType != XCB_PROPERTY_NOTIFY)
        return std::nullopt;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->state != XCB_PROPERTY_DELETE)
        return std::nullopt;
    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [notify](const Transfer& transfer) {
        return transfer.requestor == notify->window && transfer.property == notify->atom;
    });
    if (found == m_transfers.end())
        return std::nullopt;
    const quint32 part = quint32(std::min<qsizetype>(m_largestPart, found->data.size() - found->sent));
    xcb_change_property(m_connection,
                        XCB_PROP_MODE_REPLACE,
                        found->requestor,
                        found->property,
                        found->type,
                        8,
                        part,
                        found->data.constData() + found->sent);
    found->sent += part;
    found->lastPart = std::chrono::steady_clock::now();
    const quint32 selection = found->selection;
    // The empty part ends it.
    if (part == 0)
        forget(found - m_transfers.begin());
    xcb_flush(m_connection);
    return selection;
}

void X11IncrementalTransfers::forget(qsizetype index)
{
    const quint32 window = m_transfers.at(index).requestor;
    m_transfers.removeAt(index);
    const bool watched = std::any_of(m_transfers.cbegin(), m_transfers.cend(), [window](const Transfer& transfer) {
        return transfer.requestor == window;
    });
    if (!watched) {
        const quint32 none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &none);
    }
}

void X11IncrementalTransfers::dropStale()
{
    const auto now = std::chrono::steady_clock::now();
    for (qsizetype i = m_transfers.size() - 1; i >= 0; --i) {
        if (now - m_transfers.at(i).lastPart >= staleAfter)
            forget(i);
    }
}

std::optional<std::chrono::steady_clock::time_point> X11IncrementalTransfers::nextStale() const
{
    const auto oldest = std::min_element(
        m_transfers.cbegin(), m_transfers.cend(), [](const auto& a, const auto& b) { return a.lastPart < b.lastPart; });
    if (oldest == m_transfers.cend())
        return std::nullopt;
    return oldest->lastPart + staleAfter;
}
