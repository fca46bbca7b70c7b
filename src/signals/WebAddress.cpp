#include "signals/WebAddress.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

namespace WebAddress {

std::optional<QUrl> fromInfoDictionary(const QString& key)
{
    const Bundle* bundle = Platform::services().bundle.get();
    const std::optional<QVariantMap> info = bundle ? bundle->infoDictionary() : std::nullopt;
    if (!info)
        return std::nullopt;
    const QVariant entry = info->value(key);
    if (entry.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl url(entry.toString().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> pageOfSite(const QString& siteKey, const QString& path)
{
    std::optional<QUrl> site = fromInfoDictionary(siteKey);
    if (!site)
        return std::nullopt;
    site->setPath(path);
    site->setQuery(QString());
    site->setFragment(QString());
    return site;
}

} // namespace WebAddress
