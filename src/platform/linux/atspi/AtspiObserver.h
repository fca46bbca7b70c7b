#pragma once

#include "platform/Accessibility.h"

#include <QSet>
#include <memory>

class AtspiObservers;

// Accessibility notifications of one process, handed over by AtspiEventHub on the AT-SPI thread; each
// is emitted from the event loop of the observer's own thread, never inside the call that caused it.
class AtspiObserver : public AXObserver
{
    Q_OBJECT
public:
    AtspiObserver(qint32 pid, std::shared_ptr<AtspiObservers> observers, QObject* parent = nullptr);
    ~AtspiObserver() override;

    qint32 pid() const { return m_pid; }

    // "AXValueChanged", "AXSelectedTextChanged" and "AXFocusedUIElementChanged"; others are unsupported.
    AXError addNotification(const AXUIElement& element, const QString& notification) override;
    AXError removeNotification(const AXUIElement& element, const QString& notification) override;

    // From any thread: queues the notification, emitted when it is registered by then.
    void deliver(const AXUIElement& element, const QString& notification);

private:
    const qint32 m_pid;
    const std::shared_ptr<AtspiObservers> m_observers;
    QSet<QString> m_notifications;
};
