#include "app/TavolinAIApp.h"

#include "app/AppDelegate.h"
#include "app/AppViewModel.h"
#include "app/MenuBarMenu.h"
#include "app/OnboardingScene.h"
#include "app/SettingsScene.h"
#include "app/TrayIconImage.h"
#include "app/UpdateAlert.h"
#include "app/UpdaterViewModel.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Updater.h"

#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TavolinAIApp::TavolinAIApp(QObject* parent)
    : QObject(parent)
    , m_appDelegate(std::make_unique<AppDelegate>())
    , m_updaterViewModel(new UpdaterViewModel(this))
    , m_onboardingScene(new OnboardingScene(this))
    , m_settingsScene(new SettingsScene(this))
{
    if (Updater* updater = Platform::services().updater.get()) {
        updater->startUpdater();
        m_updaterViewModel->bind(*updater);
        new UpdateAlert(*updater, this);
    }
    connect(m_onboardingScene, &OnboardingScene::contentShown, this, [this] {
        setActivationPolicy(ActivationPolicy::regular);
    });
    connect(m_onboardingScene, &OnboardingScene::contentHidden, this, [this] {
        setActivationPolicy(ActivationPolicy::accessory);
    });
}

TavolinAIApp::~TavolinAIApp()
{
    // The tray menu reads the models; it goes before them.
    m_trayIcon.reset();
    m_menuBarMenu.reset();
}

AppViewModel* TavolinAIApp::appViewModel()
{
    if (!m_appViewModel)
        m_appViewModel = new AppViewModel(this);
    return m_appViewModel;
}

void TavolinAIApp::setActivationPolicy(ActivationPolicy policy)
{
    m_activationPolicy = policy;
    Q_EMIT activationPolicyChanged(policy);
}

void TavolinAIApp::applicationDidFinishLaunching()
{
    m_appDelegate->applicationDidFinishLaunching();
    m_onboardingScene->presentIfNeeded();
    showMenuBarExtra();
}

void TavolinAIApp::applicationWillTerminate()
{
    m_appDelegate->applicationWillTerminate();
}

void TavolinAIApp::showMenuBarExtra()
{
    MenuBarMenu::Actions actions;
    actions.showPromptPanel = [this] { m_appDelegate->showPromptPanel(); };
    actions.openSettings = [this] { m_settingsScene->open(); };
    actions.checkForUpdates = [] {
        if (Updater* updater = Platform::services().updater.get())
            updater->checkForUpdates();
    };
    actions.quit = [] { QCoreApplication::quit(); };
    m_menuBarMenu = std::make_unique<MenuBarMenu>([this] { return appViewModel(); }, m_updaterViewModel, actions);

    m_trayIcon = std::make_unique<QSystemTrayIcon>();
    m_trayIcon->setToolTip(QStringLiteral("TavolinAI"));
    m_trayIcon->setIcon(QIcon(TrayIconImage::pixmap(TrayIconImage::foregroundColor(), 2.0)));
    m_trayIcon->setContextMenu(m_menuBarMenu->menu());
    // A left click opens the same menu, as a menu-bar item does.
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menuBarMenu->menu()->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::warning(lcApp(),
                     QStringLiteral("No system tray on this desktop: the TavolinAI menu is not shown; the hotkey "
                                    "still opens the prompt panel"));
    m_trayIcon->show();
}
