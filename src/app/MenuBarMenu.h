#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AppViewModel;
class QAction;
class QMenu;
class UpdaterViewModel;

// The tray menu's fourteen items. Each label and enabled state is read from its source every time the
// menu is about to open: the hotkey binding, the two status models, the login-item service.
class MenuBarMenu : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showPromptPanel;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
    };

    // The application view model is asked for only when the menu is first built (it is created lazily).
    MenuBarMenu(std::function<AppViewModel*()> appViewModel,
                UpdaterViewModel* updaterViewModel,
                Actions actions,
                QObject* parent = nullptr);
    ~MenuBarMenu() override;

    QMenu* menu() const { return m_menu.get(); }

    // "Open TavolinAI", with " (<description>)" when the hotkey has a binding.
    static QString openItemTitle(const QString& hotkeyDescription);

    // Fills the menu from the sources; runs when the menu is about to open.
    void rebuild();

private:
    QAction* addButton(const QString& label, std::function<void()> action);

    std::function<AppViewModel*()> m_appViewModel;
    UpdaterViewModel* m_updaterViewModel;
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
};
