#include "platform/linux/atspi/AtspiObserver.h"

#include "platform/AXNames.h"
#include "platform/EventMonitors.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiObservers.h"

namespace {

bool isSupported(const QString& notification)
{
    return notification == AXNames::valueChangedNotification()
        || notification == AXNames::selectedTextChangedNotification()
        || notification == AXNames::focusedUIElementChangedNotification();
}

} // namespace

AtspiObserver::AtspiObserver(qint32 pid, std::shared_ptr<AtspiObservers> observers, QObject* parent)
    : AXObserver(parent)
    , m_pid(pid)
    , m_observers(std::move(observers))
{
    m_observers->add(this);
}

AtspiObserver::~AtspiObserver()
{
    m_observers->remove(this);
}

AXError AtspiObserver::addNotification(const AXUIElement& element, const QString& notification)
{
    if (element.isNull())
        return AXError::illegalArgument;
    if (!isSupported(notification))
        return AXError::notificationUnsupported;
    if (m_notifications.contains(notification))
        return AXError::notificationAlreadyRegistered;
    m_notifications.insert(notification);
    return AXError::success;
}

AXError AtspiObserver::removeNotification(const AXUIElement& element, const QString& notification)
{
    if (element.isNull())
        return AXError::illegalArgument;
    return m_notifications.remove(notification) ? AXError::success : AXError::notificationNotRegistered;
}

void AtspiObserver::deliver(const AXUIElement& element, const QString& notification)
{
    // Queued on this object: destroying the observer drops what has not been delivered yet. Its set of
    // notifications is read on its own thread.
    QMetaObject::invokeMethod(
        this,
        [this, element, notification] {
            if (!m_notifications.contains(notification))
                return;
            // Queued from the AT-SPI thread, it may come ahead of the key that caused it, which still waits
            // on the X connection.
            if (EventMonitors* monitors = Platform::services().eventMonitors.get())
                monitors->handleReceivedEvents();
            Q_EMIT notificationReceived(element, notification);
        },
        Qt::QueuedConnection);
}
