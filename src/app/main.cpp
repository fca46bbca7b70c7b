#include "app/TerminationSignals.h"
#include "platform/Platform.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/FeedUpdater.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtResourceBundle.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/linux/X11EventMonitors.h"
#include "platform/linux/X11HotkeyFacility.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestScripting.h"
#include "platform/linux/XdgAutostartLoginItems.h"

#include <QApplication>
#include <QTextStream>
#include <sys/prctl.h>

namespace {

// The composition root: the only place that picks the Linux backends.
PlatformServices linuxServices()
{
    PlatformServices services;
    const auto bundle = std::make_shared<QtResourceBundle>();
    const QVariantMap info = bundle->infoDictionary().value_or(QVariantMap());
    // An identifier that is not a string counts as none, here as everywhere else.
    const QVariant identifierValue = info.value(QStringLiteral("CFBundleIdentifier"));
    const QString identifier = identifierValue.typeId() == QMetaType::QString ? identifierValue.toString() : QString();
    const QString version = info.value(QStringLiteral("CFBundleShortVersionString")).toString();

    services.bundle = bundle;
    services.userDefaults = std::make_shared<JsonFileUserDefaults>();
    services.keychain = std::make_shared<SecretServiceKeychain>(identifier);
    services.accessibility = std::make_shared<AtspiAccessibility>();
    services.workspace =
        std::make_shared<X11Workspace>(identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier));
    services.pasteboard = std::make_shared<QtPasteboard>();
    services.scripting = std::make_shared<XTestScripting>();
    services.hotkeys = std::make_shared<X11HotkeyFacility>();
    services.eventMonitors = std::make_shared<X11EventMonitors>();
    services.loginItems = std::make_shared<XdgAutostartLoginItems>(
        identifier, QCoreApplication::applicationFilePath(), QStringLiteral("TavolinAI"));
    services.updater = std::make_shared<FeedUpdater>(info.value(QStringLiteral("SUFeedURL")).toString(), version);
    return services;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stderr) << "tavolinai: no X11 display (DISPLAY is not set); start it inside an X11 session.\n";
        return 1;
    }
    // API keys pass through this process's memory: keep them out of core dumps and debuggers of other users.
    ::prctl(PR_SET_DUMPABLE, 0);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qSetMessagePattern(QStringLiteral("%{message}"));

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TavolinAI"));
    app.setQuitOnLastWindowClosed(false);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    Platform::install(linuxServices());
    Platform::services().updater->startUpdater();

    const int status = app.exec();
    // The X11 backends hold connections that must close while the application still exists.
    Platform::install({});
    return status;
}
