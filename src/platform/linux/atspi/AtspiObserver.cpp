#include "platform/linux/atspi/AtspiObserver.h"

#include "platform/AXNames.h"

namespace {

bool isSupported(const QString& notification)
{
    return notification == AXNames::valueChangedNotification()
        || notification == AXNames::selectedTextChangedNotification()
        || notification == AXNames::focusedUIElementChangedNotification();
}

} // namespace

AtspiObserver::AtspiObserver(qint32 pid, QObject* parent)
    : AXObserver(parent)
    , m_pid(pid)
{ }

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
    if (!m_notifications.contains(notification))
        return;
    // Queued on this object: destroying the observer drops what has not been delivered yet.
    QMetaObject::invokeMethod(
        this,
        [this, element, notification] { Q_EMIT notificationReceived(element, notification); },
        Qt::QueuedConnection);
}
