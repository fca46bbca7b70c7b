#pragma once

#include "NotificationSubscription.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantHash>
#include <functional>
#include <memory>

// Named notifications with a user-info dictionary, delivered synchronously, in subscription order, on
// the posting thread (the main thread: every poster of the system runs there). Not thread-safe.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantHash& userInfo)>;

    explicit NotificationCenter(QObject* parent = nullptr);
    ~NotificationCenter() override;

    static NotificationCenter& defaultCenter();

    // Observers added by a handler during this post are not called by it.
    void post(const QString& name, const QVariantHash& userInfo = {});
    [[nodiscard]] NotificationSubscription observe(const QString& name, Handler handler);

private:
    friend class NotificationSubscription;
    struct Observer
    {
        quint64 id;
        QString name;
        std::shared_ptr<Handler> handler;
    };

    void removeObserver(quint64 id);

    QList<Observer> m_observers;
    quint64 m_nextId = 1;
};
