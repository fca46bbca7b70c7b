#include "MemoryUserDefaults.h"

QVariant MemoryUserDefaults::object(const QString& key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void MemoryUserDefaults::setBool(const QString& key, bool value)
{
    setRawObject(key, value);
}

void MemoryUserDefaults::setString(const QString& key, const QString& value)
{
    setRawObject(key, value);
}

void MemoryUserDefaults::removeObject(const QString& key)
{
    const QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

void MemoryUserDefaults::setRawObject(const QString& key, const QVariant& value)
{
    const QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

QVariantMap MemoryUserDefaults::snapshot() const
{
    const QMutexLocker lock(&m_mutex);
    return m_values;
}
