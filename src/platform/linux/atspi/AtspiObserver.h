#pragma once

#include "platform/Accessibility.h"

#include <QSet>

// Accessibility notifications of one process, fed by AtspiEventHub; each is emitted from the event loop,
// never inside the call that caused it.
class AtspiObserver : public AXObserver
{
    Q_OBJECT
public:
    explicit AtspiObserver(qint32 pid, QObject* parent = nullptr);

    qint32 pid() const { return m_pid; }

    // "AXValueChanged", "AXSelectedTextChanged" and "AXFocusedUIElementChanged"; others are unsupported.
    AXError addNotification(const AXUIElement& element, const QString& notification) override;
    AXError removeNotification(const AXUIElement& element, const QString& notification) override;

    // Queues the notification when it is registered.
    void deliver(const AXUIElement& element, const QString& notification);

private:
    const qint32 m_pid;
    QSet<QString> m_notifications;
};
