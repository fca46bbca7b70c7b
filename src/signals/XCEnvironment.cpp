#include "XCEnvironment.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <QtGlobal>

namespace XCEnvironment {

QVariantMap infoDictionary()
{
    static const QVariantMap dictionary = [] {
        const Bundle* bundle = Platform::services().bundle.get();
        std::optional<QVariantMap> info = bundle ? bundle->infoDictionary() : std::nullopt;
        if (!info)
            qFatal("An error occurred while reading Info.plist content");
        return *info;
    }();
    return dictionary;
}

std::optional<QString> bundleIdentifier()
{
    const QVariantMap info = infoDictionary();
    const auto it = info.constFind(QStringLiteral("CFBundleIdentifier"));
    if (it == info.constEnd())
        qFatal("Given `CFBundleIdentifier` key not found on the Info.plist content");
    if (it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace XCEnvironment
