#pragma once

#include "EventMonitors.h"

#include <QList>
#include <map>

// The monitors an EventMonitors backend has installed: hands out tokens and calls the handlers whose
// mask matches an event. The backends differ only in where events come from and when they refuse.
class EventMonitorRegistry
{
public:
    using MonitorToken = EventMonitors::MonitorToken;
    using Handler = EventMonitors::Handler;

    // None for an empty handler.
    std::optional<MonitorToken> add(quint64 mask, Handler handler);
    // An unknown or already removed token is ignored.
    void remove(MonitorToken token);
    // Calls every monitor whose mask holds the event's type, synchronously, in installation order.
    void deliver(const MonitoredEvent& event);
    // The masks of the monitors installed now, in installation order.
    QList<quint64> masks() const;

private:
    struct Monitor
    {
        quint64 mask;
        Handler handler;
    };
    std::map<MonitorToken, Monitor> m_monitors;
    MonitorToken m_nextToken = 1;
};
