#include "platform/linux/atspi/AtspiObservers.h"

#include "platform/linux/atspi/AtspiObserver.h"

void AtspiObservers::add(AtspiObserver* observer)
{
    const std::lock_guard lock(m_mutex);
    m_observers.append(observer);
}

void AtspiObservers::remove(AtspiObserver* observer)
{
    const std::lock_guard lock(m_mutex);
    m_observers.removeAll(observer);
}

void AtspiObservers::deliver(qint32 pid, const AXUIElement& element, const QString& notification) const
{
    // Held while handing over: an observer being destroyed waits here until it has been handed the event,
    // which only queues it.
    const std::lock_guard lock(m_mutex);
    for (AtspiObserver* observer : m_observers) {
        if (observer->pid() == pid)
            observer->deliver(element, notification);
    }
}
