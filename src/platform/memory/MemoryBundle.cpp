#include "MemoryBundle.h"

MemoryBundle::MemoryBundle(std::optional<QVariantMap> infoDictionary)
    : m_infoDictionary(std::move(infoDictionary))
{ }

std::optional<QVariantMap> MemoryBundle::infoDictionary() const
{
    const QMutexLocker lock(&m_mutex);
    ++m_readCount;
    return m_infoDictionary;
}

void MemoryBundle::setInfoDictionary(std::optional<QVariantMap> infoDictionary)
{
    const QMutexLocker lock(&m_mutex);
    m_infoDictionary = std::move(infoDictionary);
}

int MemoryBundle::readCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_readCount;
}
