#include "NotificationCenter.h"

NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{ }

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString& name, const QVariantHash& userInfo)
{
    // A snapshot, so handlers may observe or cancel while we deliver; a cancelled one is skipped
    // because removal resets its handler.
    QList<std::weak_ptr<Handler>> targets;
    for (const Observer& observer : std::as_const(m_observers)) {
        if (observer.name == name)
            targets.append(observer.handler);
    }
    for (const std::weak_ptr<Handler>& target : std::as_const(targets)) {
        if (const std::shared_ptr<Handler> handler = target.lock())
            (*handler)(userInfo);
    }
}

NotificationSubscription NotificationCenter::observe(const QString& name, Handler handler)
{
    const quint64 id = m_nextId++;
    m_observers.append(Observer{id, name, std::make_shared<Handler>(std::move(handler))});
    return NotificationSubscription(this, id);
}

void NotificationCenter::removeObserver(quint64 id)
{
    m_observers.removeIf([id](const Observer& observer) { return observer.id == id; });
}
