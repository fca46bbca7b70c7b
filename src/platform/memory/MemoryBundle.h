#pragma once

#include "platform/Bundle.h"

#include <QMutex>

class MemoryBundle : public Bundle
{
public:
    explicit MemoryBundle(std::optional<QVariantMap> infoDictionary = std::nullopt);

    std::optional<QVariantMap> infoDictionary() const override;
    void setInfoDictionary(std::optional<QVariantMap> infoDictionary);
    int readCount() const;

private:
    mutable QMutex m_mutex;
    std::optional<QVariantMap> m_infoDictionary;
    mutable int m_readCount = 0;
};
