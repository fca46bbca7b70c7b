#include "XCEnvironment.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <QMutex>
#include <QtGlobal>

namespace XCEnvironment {

namespace {

// The dictionary of the installed bundle, read on first use; a new platform empties it.
struct InfoCache
{
    QMutex mutex;
    std::optional<QVariantMap> dictionary;

    InfoCache()
    {
        Platform::registerCacheReset([this] {
            const QMutexLocker lock(&mutex);
            dictionary.reset();
        });
    }
};

InfoCache& infoCache()
{
    static InfoCache cache;
    return cache;
}

} // namespace

QVariantMap infoDictionary()
{
    InfoCache& cache = infoCache();
    const QMutexLocker lock(&cache.mutex);
    if (!cache.dictionary) {
        const Bundle* bundle = Platform::services().bundle.get();
        cache.dictionary = bundle ? bundle->infoDictionary() : std::nullopt;
        if (!cache.dictionary)
            qFatal("An error occurred while reading Info.plist content");
    }
    return *cache.dictionary;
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
