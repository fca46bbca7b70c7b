#pragma once

#include <QPointer>

class NotificationCenter;

// Keeps one observer registered until cancel() or destruction. Move-only.
class [[nodiscard]] NotificationSubscription
{
public:
    NotificationSubscription() = default;
    NotificationSubscription(NotificationCenter* center, quint64 id);
    NotificationSubscription(NotificationSubscription&& other) noexcept;
    NotificationSubscription& operator=(NotificationSubscription&& other) noexcept;
    NotificationSubscription(const NotificationSubscription&) = delete;
    NotificationSubscription& operator=(const NotificationSubscription&) = delete;
    ~NotificationSubscription();

    // The handler is not called again, not even by a post already being delivered.
    void cancel();
    bool isActive() const;

private:
    QPointer<NotificationCenter> m_center;
    quint64 m_id = 0;
};
