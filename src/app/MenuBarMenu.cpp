#include "app/MenuBarMenu.h"

#include "app/AppViewModel.h"
#include "app/UpdaterViewModel.h"
#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "signals/GlobalHotkeys.h"
#include "signals/WebAddress.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

void openPage(const std::optional<QUrl>& url)
{
    if (!url)
        return;
    if (Workspace* workspace = Platform::services().workspace.get())
        workspace->openURL(*url); // a page that cannot be opened is not reported
}

} // namespace

MenuBarMenu::MenuBarMenu(std::function<AppViewModel*()> appViewModel,
                         UpdaterViewModel* updaterViewModel,
                         Actions actions,
                         QObject* parent)
    : QObject(parent)
    , m_appViewModel(std::move(appViewModel))
    , m_updaterViewModel(updaterViewModel)
    , m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(QStringLiteral("TavolinAI"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarMenu::rebuild);
    rebuild();
}

MenuBarMenu::~MenuBarMenu() = default;

QString MenuBarMenu::openItemTitle(const QString& hotkeyDescription)
{
    QString title = QStringLiteral("Open TavolinAI");
    if (!hotkeyDescription.isEmpty())
        title += QStringLiteral(" (") + hotkeyDescription + QStringLiteral(")");
    return title;
}

QAction* MenuBarMenu::addButton(const QString& label, std::function<void()> action)
{
    QAction* item = m_menu->addAction(label);
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

void MenuBarMenu::rebuild()
{
    // Items are replaced while the menu is not shown yet: aboutToShow comes before it is drawn.
    m_menu->clear();
    const AppViewModel* appViewModel = m_appViewModel ? m_appViewModel() : nullptr;

    addButton(openItemTitle(GlobalHotkeys::shared().description(HotkeyName::showFloatingPromptPanel())),
              m_actions.showPromptPanel);
    addButton(QStringLiteral("Settings"), m_actions.openSettings);
    addButton(QStringLiteral("Help"),
              [] { openPage(WebAddress::pageOfSite(QStringLiteral("TAVWebsiteURL"), QStringLiteral("/help.html"))); });
    m_menu->addSeparator();

    const std::optional<QString> version = appViewModel ? appViewModel->appVersion() : std::nullopt;
    if (version && !version->isEmpty())
        m_menu->addAction(QStringLiteral("Version ") + *version)->setEnabled(false);
    const bool granted = appViewModel && appViewModel->accessibilityPermissionGranted();
    QAction* permission = addButton(granted ? QStringLiteral("Accessibility permission granted")
                                            : QStringLiteral("Grant accessibility permission"),
                                    [] { openPage(QUrl(Workspace::accessibilityPaneUrl())); });
    permission->setEnabled(!granted);
    m_menu->addSeparator();

    addButton(QStringLiteral("Rate and review app"),
              [] { openPage(WebAddress::fromInfoDictionary(QStringLiteral("TAVRatingFormURL"))); });
    addButton(QStringLiteral("Suggest a feature"),
              [] { openPage(WebAddress::fromInfoDictionary(QStringLiteral("TAVFeatureSuggestionFormURL"))); });
    addButton(QStringLiteral("Report a bug"),
              [] { openPage(WebAddress::fromInfoDictionary(QStringLiteral("TAVBugReportFormURL"))); });
    m_menu->addSeparator();

    addButton(QStringLiteral("Check for updates"), m_actions.checkForUpdates)
        ->setEnabled(m_updaterViewModel && m_updaterViewModel->canCheckForUpdates());

    QAction* launchAtLogin = m_menu->addAction(QStringLiteral("Launch at login"));
    launchAtLogin->setCheckable(true);
    LoginItems* loginItems = Platform::services().loginItems.get();
    launchAtLogin->setChecked(loginItems && loginItems->isEnabled());
    connect(launchAtLogin, &QAction::toggled, this, [](bool enabled) {
        if (LoginItems* items = Platform::services().loginItems.get())
            items->setEnabled(enabled); // a failure shows as the old state the next time the menu opens
    });

    QAction* quit = addButton(QStringLiteral("Quit"), m_actions.quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}
