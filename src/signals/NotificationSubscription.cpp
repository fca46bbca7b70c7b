#include "NotificationSubscription.h"

#include "NotificationCenter.h"

#include <utility>

NotificationSubscription::NotificationSubscription(NotificationCenter* center, quint64 id)
    : m_center(center)
    , m_id(id)
{ }

NotificationSubscription::NotificationSubscription(NotificationSubscription&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{ }

NotificationSubscription& NotificationSubscription::operator=(NotificationSubscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_center = std::exchange(other.m_center, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

NotificationSubscription::~NotificationSubscription()
{
    cancel();
}

void NotificationSubscription::cancel()
{
    if (m_center && m_id != 0)
        m_center->removeObserver(m_id);
    m_center = nullptr;
    m_id = 0;
}

bool NotificationSubscription::isActive() const
{
    return m_center && m_id != 0;
}
