#include "platform/linux/desktop/QtResourceBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QtResourceBundle::QtResourceBundle(QString infoPath)
    : m_infoPath(std::move(infoPath))
{ }

std::optional<QVariantMap> QtResourceBundle::infoDictionary() const
{
    QFile file(m_infoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}
