#include "AppVersion.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

std::optional<QString> currentAppVersion()
{
    const Bundle* bundle = Platform::services().bundle.get();
    const std::optional<QVariantMap> info = bundle ? bundle->infoDictionary() : std::nullopt;
    if (!info)
        return std::nullopt;
    const QVariant version = info->value(QStringLiteral("CFBundleShortVersionString"));
    if (version.typeId() != QMetaType::QString)
        return std::nullopt;
    return version.toString();
}
