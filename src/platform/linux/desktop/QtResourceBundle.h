#pragma once

#include "platform/Bundle.h"

#include <QString>

// The information dictionary compiled into the program as a Qt resource (":/Info.json").
class QtResourceBundle : public Bundle
{
public:
    explicit QtResourceBundle(QString infoPath = QStringLiteral(":/Info.json"));

    // Read on every call; nothing when the resource is missing or not a JSON object.
    std::optional<QVariantMap> infoDictionary() const override;

private:
    const QString m_infoPath;
};
