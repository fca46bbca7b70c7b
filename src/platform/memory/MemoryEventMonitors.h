#pragma once

#include "platform/EventMonitorRegistry.h"
#include "platform/EventMonitors.h"

#include <QList>

// Global monitors driven by the test: send() plays an event to every installed monitor whose mask matches.
class MemoryEventMonitors : public EventMonitors
{
public:
    std::optional<MonitorToken> addGlobalMonitorForEvents(quint64 mask, Handler handler) override;
    void removeMonitor(MonitorToken token) override;

    // Delivers synchronously, in installation order.
    void send(const MonitoredEvent& event);
    // Makes later addGlobalMonitorForEvents calls fail, as a platform that refuses monitors would.
    void setRefusesMonitors(bool refuses) { m_refuses = refuses; }
    // The masks of the monitors installed now, in installation order.
    QList<quint64> installedMasks() const;

private:
    EventMonitorRegistry m_monitors;
    bool m_refuses = false;
};
