#include "Platform.h"

#include <QList>
#include <QMutex>
#include <QtGlobal>

namespace {

// Written by install, read from any thread (a worker reading a key asks for the keychain): a reader gets
// the whole set as it stood, never one half-written.
struct Installed
{
    QMutex mutex;
    PlatformServices services;
};

Installed& installedSet()
{
    static Installed set;
    return set;
}

template <typename T>
std::shared_ptr<T> installedMember(std::shared_ptr<T> PlatformServices::*member)
{
    Installed& set = installedSet();
    const QMutexLocker lock(&set.mutex);
    return set.services.*member;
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
    {
        Installed& set = installedSet();
        const QMutexLocker lock(&set.mutex);
        std::swap(set.services, services);
    }
    // The services replaced go here, outside the lock: their destructors may reach the platform again.
    services = {};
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

PlatformServices services()
{
    Installed& set = installedSet();
    const QMutexLocker lock(&set.mutex);
    return set.services;
}

Accessibility& accessibility()
{
    return require(installedMember(&PlatformServices::accessibility), "accessibility");
}
Bundle& bundle()
{
    return require(installedMember(&PlatformServices::bundle), "bundle");
}
EventMonitors& eventMonitors()
{
    return require(installedMember(&PlatformServices::eventMonitors), "eventMonitors");
}
HotkeyFacility& hotkeys()
{
    return require(installedMember(&PlatformServices::hotkeys), "hotkeys");
}
Keychain& keychain()
{
    return require(installedMember(&PlatformServices::keychain), "keychain");
}
LoginItems& loginItems()
{
    return require(installedMember(&PlatformServices::loginItems), "loginItems");
}
Pasteboard& pasteboard()
{
    return require(installedMember(&PlatformServices::pasteboard), "pasteboard");
}
Scripting& scripting()
{
    return require(installedMember(&PlatformServices::scripting), "scripting");
}
SpeechRecognizer& speechRecognizer()
{
    return require(installedMember(&PlatformServices::speechRecognizer), "speechRecognizer");
}
SpeechSynthesizer& speechSynthesizer()
{
    return require(installedMember(&PlatformServices::speechSynthesizer), "speechSynthesizer");
}
Updater& updater()
{
    return require(installedMember(&PlatformServices::updater), "updater");
}
UserDefaults& userDefaults()
{
    return require(installedMember(&PlatformServices::userDefaults), "userDefaults");
}
Workspace& workspace()
{
    return require(installedMember(&PlatformServices::workspace), "workspace");
}

} // namespace Platform
