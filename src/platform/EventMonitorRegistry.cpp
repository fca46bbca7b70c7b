#include "EventMonitorRegistry.h"

std::optional<EventMonitorRegistry::MonitorToken> EventMonitorRegistry::add(quint64 mask, Handler handler)
{
    if (!handler)
        return std::nullopt;
    const MonitorToken token = m_nextToken++;
    m_monitors.emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

void EventMonitorRegistry::remove(MonitorToken token)
{
    m_monitors.erase(token);
}

void EventMonitorRegistry::deliver(const MonitoredEvent& event)
{
    // Tokens grow with installation, so the map order is the installation order. A handler may remove
    // monitors (itself included): look each one up again before calling it.
    QList<MonitorToken> tokens;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.mask & EventMask::of(event.type))
            tokens.append(token);
    }
    for (const MonitorToken token : tokens) {
        const auto it = m_monitors.find(token);
        if (it == m_monitors.end())
            continue;
        // A copy: the handler may remove its own monitor while it runs.
        const Handler handler = it->second.handler;
        handler(event);
    }
}

QList<quint64> EventMonitorRegistry::masks() const
{
    QList<quint64> masks;
    for (const auto& [token, monitor] : m_monitors)
        masks.append(monitor.mask);
    return masks;
}
