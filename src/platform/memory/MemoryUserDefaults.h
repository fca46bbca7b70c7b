#pragma once

#include "platform/UserDefaults.h"

#include <QMutex>
#include <QVariantMap>

class MemoryUserDefaults : public UserDefaults
{
public:
    QVariant object(const QString& key) const override;
    void setBool(const QString& key, bool value) override;
    void setString(const QString& key, const QString& value) override;
    void removeObject(const QString& key) override;

    // Puts any value under a key, as a hand-edited or foreign file could hold (a number, a list ...).
    void setRawObject(const QString& key, const QVariant& value);
    QVariantMap snapshot() const;

private:
    mutable QMutex m_mutex;
    QVariantMap m_values;
};
