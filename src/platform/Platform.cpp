#include "Platform.h"

#include <QList>
#include <QMutex>
#include <QtGlobal>

namespace {

PlatformServices& installed()
{
    static PlatformServices services;
    return services;
}

template <typename T>
T& require(const std::shared_ptr<T>& service, const char* name)
{
    if (!service)
        qFatal("Platform service not installed: %s", name);
    return *service;
}

struct CacheResets
{
    QMutex mutex;
    QList<std::function<void()>> resets;
};

CacheResets& cacheResets()
{
    static CacheResets registry;
    return registry;
}

} // namespace

namespace Platform {

void install(PlatformServices services)
{
    installed() = std::move(services);
    QList<std::function<void()>> resets;
    {
        const QMutexLocker lock(&cacheResets().mutex);
        resets = cacheResets().resets;
    }
    // Outside the lock: a reset may take its owner's own lock, which may be held by a registration.
    for (const auto& reset : resets)
        reset();
}

void registerCacheReset(std::function<void()> reset)
{
    const QMutexLocker lock(&cacheResets().mutex);
    cacheResets().resets.append(std::move(reset));
}

const PlatformServices& services()
{
    return installed();
}

Accessibility& accessibility()
{
    return require(installed().accessibility, "accessibility");
}
Bundle& bundle()
{
    return require(installed().bundle, "bundle");
}
EventMonitors& eventMonitors()
{
    return require(installed().eventMonitors, "eventMonitors");
}
HotkeyFacility& hotkeys()
{
    return require(installed().hotkeys, "hotkeys");
}
Keychain& keychain()
{
    return require(installed().keychain, "keychain");
}
LoginItems& loginItems()
{
    return require(installed().loginItems, "loginItems");
}
Pasteboard& pasteboard()
{
    return require(installed().pasteboard, "pasteboard");
}
Scripting& scripting()
{
    return require(installed().scripting, "scripting");
}
SpeechRecognizer& speechRecognizer()
{
    return require(installed().speechRecognizer, "speechRecognizer");
}
SpeechSynthesizer& speechSynthesizer()
{
    return require(installed().speechSynthesizer, "speechSynthesizer");
}
Updater& updater()
{
    return require(installed().updater, "updater");
}
UserDefaults& userDefaults()
{
    return require(installed().userDefaults, "userDefaults");
}
Workspace& workspace()
{
    return require(installed().workspace, "workspace");
}

} // namespace Platform
