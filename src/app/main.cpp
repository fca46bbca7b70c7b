#include "accessibility/ScriptQueue.h"
#include "app/AppDelegate.h"
#include "app/GuiThreadGapProbe.h"
#include "app/SingleInstance.h"
#include "app/TavolinAIApp.h"
#include "app/TerminationSignals.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/desktop/FeedUpdater.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/desktop/QtResourceBundle.h"
#include "platform/linux/desktop/XdgAutostartLoginItems.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxSpeechRecognizer.h"
#include "platform/linux/x11/PrimarySelectionGuard.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "platform/linux/x11/X11EventMonitors.h"
#include "platform/linux/x11/X11HotkeyFacility.h"
#include "platform/linux/x11/X11KeyboardHold.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestScripting.h"
#include "settings/Defaults.h"
#include "signals/XCEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <sys/prctl.h>

namespace {

// The composition root: the only place that picks the Linux backends. The bundle goes in first: the
// others are made with the identifier it gives.
PlatformServices linuxServices()
{
    PlatformServices services;
    services.bundle = std::make_shared<QtResourceBundle>();
    Platform::install(services);
    const std::optional<QString> identifier = XCEnvironment::bundleIdentifier();
    const QVariantMap info = XCEnvironment::infoDictionary();
    const QString version = info.value(QStringLiteral("CFBundleShortVersionString")).toString();

    services.userDefaults = std::make_shared<JsonFileUserDefaults>();
    services.keychain = std::make_shared<SecretServiceKeychain>(identifier.value_or(QString()));
    services.accessibility = std::make_shared<AtspiAccessibility>();
    services.workspace = std::make_shared<X11Workspace>(identifier);
    services.pasteboard = std::make_shared<QtPasteboard>();
    // The Tab that accepts a suggestion holds the keyboard until the paste it starts is in.
    const auto keyboardHold = std::make_shared<X11KeyboardHold>();
    services.keyboardHold = keyboardHold;
    services.scripting = std::make_shared<XTestScripting>(keyboardHold);
    services.hotkeys = std::make_shared<X11HotkeyFacility>(keyboardHold);
    services.eventMonitors = std::make_shared<X11EventMonitors>();
    services.loginItems = std::make_shared<XdgAutostartLoginItems>(
        identifier.value_or(QString()), QCoreApplication::applicationFilePath(), QStringLiteral("TavolinAI"));
    // Neither speech engine loads anything before it is first used.
    services.speechSynthesizer = std::make_shared<EspeakSpeechSynthesizer>();
    services.speechRecognizer = std::make_shared<PocketsphinxSpeechRecognizer>();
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
    app.setApplicationDisplayName(QStringLiteral("TavolinAI"));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/TavolinAIIcon1024.svg")));
    app.setQuitOnLastWindowClosed(false);
    // Selecting text in our windows must leave the user's selection in their application alone.
    PrimarySelectionGuard::install();
    GuiThreadGapProbe::installFromEnvironment(&app);

    Platform::install(linuxServices());

    SingleInstance instance(
        SingleInstance::defaultServerName(XCEnvironment::bundleIdentifier().value_or(QStringLiteral("tavolinai"))));
    if (!instance.claim()) {
        Platform::install({});
        return 0;
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    int status = 0;
    QDeadlineTimer keychainDeadline;
    {
        TavolinAIApp tavolinAI;
        QObject::connect(&instance, &SingleInstance::activationRequested, &tavolinAI, [&tavolinAI] {
            tavolinAI.appDelegate()->showPromptPanel();
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &tavolinAI, &TavolinAIApp::applicationWillTerminate);
        QTimer::singleShot(0, &tavolinAI, &TavolinAIApp::applicationDidFinishLaunching);
        status = app.exec();
        // The keychain's share of the quit counts from here: its writes go on while the windows close.
        keychainDeadline.setRemainingTime(Defaults::keychainQuitBound);
        // Before anything it works for goes: a paste not yet taken is given up rather than waited for.
        ScriptQueue::shutDown();
    }
    // Every worker ends before the platform goes, each within a bound: a stopped keyring holds the quit no
    // longer than the keychain's share, and its calls then end, so the pool's readers end too.
    Defaults::shared().finishKeychainWrites(keychainDeadline);
    QThreadPool::globalInstance()->waitForDone();
    // The X11 backends hold connections that must close while the application still exists.
    Platform::install({});
    return status;
}
