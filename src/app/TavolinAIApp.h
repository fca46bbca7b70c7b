#pragma once

#include <QObject>
#include <memory>

class AppDelegate;
class AppViewModel;
class MenuBarMenu;
class OnboardingScene;
class QSystemTrayIcon;
class SettingsScene;
class UpdaterViewModel;

// The application: the hub, the updater and its model, the application model (made when the scenes
// first read it), and the three scenes: the onboarding window, the tray menu and the Settings window.
class TavolinAIApp : public QObject
{
    Q_OBJECT

public:
    // Regular: the application has a window in the taskbar (the onboarding window); accessory: it lives
    // in the tray only.
    enum class ActivationPolicy
    {
        regular,
        accessory,
    };
    Q_ENUM(ActivationPolicy)

    // Builds the hub and starts the updater; the outcome of each update check is shown.
    explicit TavolinAIApp(QObject* parent = nullptr);
    ~TavolinAIApp() override;

    // Once the event loop runs: the hub's setup, then the scenes. On quit: the hub's teardown.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    AppDelegate* appDelegate() const { return m_appDelegate.get(); }
    UpdaterViewModel* updaterViewModel() const { return m_updaterViewModel; }
    AppViewModel* appViewModel();
    MenuBarMenu* menuBarMenu() const { return m_menuBarMenu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon.get(); }
    OnboardingScene* onboardingScene() const { return m_onboardingScene; }
    SettingsScene* settingsScene() const { return m_settingsScene; }

    ActivationPolicy activationPolicy() const { return m_activationPolicy; }
    void setActivationPolicy(ActivationPolicy policy);

Q_SIGNALS:
    void activationPolicyChanged(TavolinAIApp::ActivationPolicy policy);

private:
    void showMenuBarExtra();

    std::unique_ptr<AppDelegate> m_appDelegate;
    UpdaterViewModel* m_updaterViewModel;
    AppViewModel* m_appViewModel = nullptr;
    OnboardingScene* m_onboardingScene;
    SettingsScene* m_settingsScene;
    std::unique_ptr<MenuBarMenu> m_menuBarMenu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    ActivationPolicy m_activationPolicy = ActivationPolicy::accessory;
};
