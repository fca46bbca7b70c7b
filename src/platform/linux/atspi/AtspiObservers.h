#pragma once

#include "platform/AXTypes.h"

#include <QList>
#include <mutex>

class AtspiObserver;

// The observers of other processes' AT-SPI events: each adds itself on its own thread and is handed
// events on the AT-SPI thread. An observer removed here is handed nothing more.
class AtspiObservers
{
public:
    void add(AtspiObserver* observer);
    void remove(AtspiObserver* observer);
    void deliver(qint32 pid, const AXUIElement& element, const QString& notification) const;

private:
    mutable std::mutex m_mutex;
    QList<AtspiObserver*> m_observers;
};
