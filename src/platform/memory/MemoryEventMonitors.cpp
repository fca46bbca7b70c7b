#include "MemoryEventMonitors.h"

std::optional<EventMonitors::MonitorToken> MemoryEventMonitors::addGlobalMonitorForEvents(quint64 mask, Handler handler)
{
    if (m_refuses)
        return std::nullopt;
    return m_monitors.add(mask, std::move(handler));
}

void MemoryEventMonitors::removeMonitor(MonitorToken token)
{
    m_monitors.remove(token);
}

void MemoryEventMonitors::send(const MonitoredEvent& event)
{
    m_monitors.deliver(event);
}

QList<quint64> MemoryEventMonitors::installedMasks() const
{
    return m_monitors.masks();
}
