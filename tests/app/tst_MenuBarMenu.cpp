// The tray menu's fourteen items, each read from its source when the menu opens.

#include "app/AppViewModel.h"
#include "app/MenuBarMenu.h"
#include "app/UpdaterViewModel.h"
#include "platform/Workspace.h"
#include "signals/GlobalHotkeys.h"
#include "support/MemoryDesktop.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

QVariantMap info(bool withVersion)
{
    QVariantMap map{{"CFBundleIdentifier", "com.corbrook.tavolinai"},
                    {"TAVWebsiteURL", "https://tavolinai.example.org/start?x=1"},
                    {"TAVRatingFormURL", "https://forms.example.org/rate"},
                    {"TAVFeatureSuggestionFormURL", "not a web address"},
                    {"TAVBugReportFormURL", "https://forms.example.org/bug"}};
    if (withVersion)
        map.insert("CFBundleShortVersionString", "2.5.1");
    return map;
}

// One line per item: its label, "-" for a divider; "(off)" when disabled, "[x]" / "[ ]" when checkable.
QStringList describe(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(QStringLiteral("-"));
            continue;
        }
        QString line = action->text();
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines.append(line);
    }
    return lines;
}

QAction* item(const QMenu& menu, const QString& label)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == label)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMenuBarMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<AppViewModel> m_appViewModel;
    std::unique_ptr<UpdaterViewModel> m_updaterViewModel;
    std::unique_ptr<MenuBarMenu> m_menu;
    QStringList m_calls;

    void install(bool withVersion)
    {
        m_desktop = std::make_unique<MemoryDesktop>();
        m_desktop->accessibility->setTrusted(false);
        m_desktop->bundle->setInfoDictionary(info(withVersion));
        m_desktop->install();
    }

    void build()
    {
        m_appViewModel = std::make_unique<AppViewModel>(std::chrono::hours(1), nullptr);
        m_updaterViewModel = std::make_unique<UpdaterViewModel>();
        MenuBarMenu::Actions actions;
        actions.showPromptPanel = [this] { m_calls.append(QStringLiteral("show")); };
        actions.openSettings = [this] { m_calls.append(QStringLiteral("settings")); };
        actions.checkForUpdates = [this] { m_calls.append(QStringLiteral("update")); };
        actions.quit = [this] { m_calls.append(QStringLiteral("quit")); };
        m_menu =
            std::make_unique<MenuBarMenu>([this] { return m_appViewModel.get(); }, m_updaterViewModel.get(), actions);
    }

    // What the user sees when opening the menu now.
    QStringList open()
    {
        Q_EMIT m_menu->menu()->aboutToShow();
        return describe(*m_menu->menu());
    }

private Q_SLOTS:
    void init()
    {
        install(true);
        build();
        m_calls.clear();
    }

    void cleanup()
    {
        m_menu.reset();
        m_appViewModel.reset();
        m_updaterViewModel.reset();
        m_desktop.reset();
    }

    void fourteenItemsInOrder()
    {
        const QString open = MenuBarMenu::openItemTitle(HotkeyName::showFloatingPromptPanelDefault().description());
        QCOMPARE(this->open(),
                 (QStringList{open,
                              "Settings",
                              "Help",
                              "-",
                              "Version 2.5.1 (off)",
                              "Grant accessibility permission",
                              "-",
                              "Rate and review app",
                              "Suggest a feature",
                              "Report a bug",
                              "-",
                              "Check for updates (off)",
                              "Launch at login [ ]",
                              "Quit"}));
        QVERIFY(open.startsWith(QStringLiteral("Open TavolinAI (")));
        QVERIFY(open.endsWith(QStringLiteral(")")));
        QCOMPARE(item(*m_menu->menu(), "Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void openItemTitle()
    {
        QCOMPARE(MenuBarMenu::openItemTitle(QString()), QStringLiteral("Open TavolinAI"));
        QCOMPARE(MenuBarMenu::openItemTitle(QStringLiteral("Ctrl+Alt+Return")),
                 QStringLiteral("Open TavolinAI (Ctrl+Alt+Return)"));
    }

    void clearedHotkeyReadsWithoutParentheses()
    {
        GlobalHotkeys::shared().clearBinding(HotkeyName::showFloatingPromptPanel());
        QCOMPARE(open().constFirst(), QStringLiteral("Open TavolinAI"));
    }

    void withoutVersionThePermissionStandsBetweenTheDividers()
    {
        m_menu.reset();
        install(false);
        build();
        const QStringList items = open();
        QCOMPARE(items.size(), 13);
        QCOMPARE(items.mid(3, 3), (QStringList{"-", "Grant accessibility permission", "-"}));
    }

    void grantedPermissionShowsAtTheNextOpening()
    {
        QCOMPARE(open().at(5), QStringLiteral("Grant accessibility permission"));
        // The model tests the trust again on its timer (every 20 ms here).
        m_appViewModel = std::make_unique<AppViewModel>(std::chrono::milliseconds(20), nullptr);
        m_desktop->accessibility->setTrusted(true);
        QTRY_COMPARE(open().at(5), QStringLiteral("Accessibility permission granted (off)"));
    }

    void updateItemFollowsTheUpdaterModel()
    {
        m_updaterViewModel->setCanCheckForUpdates(true);
        QCOMPARE(open().at(11), QStringLiteral("Check for updates"));
        item(*m_menu->menu(), "Check for updates")->trigger();
        QCOMPARE(m_calls, QStringList{"update"});
        m_updaterViewModel->setCanCheckForUpdates(false);
        QCOMPARE(open().at(11), QStringLiteral("Check for updates (off)"));
    }

    void launchAtLoginIsBoundToTheLoginItems()
    {
        open();
        item(*m_menu->menu(), "Launch at login")->trigger();
        QVERIFY(m_desktop->loginItems->isEnabled());
        QCOMPARE(open().at(12), QStringLiteral("Launch at login [x]"));

        // A refused change shows the real state at the next opening.
        m_desktop->loginItems->setFails(true);
        item(*m_menu->menu(), "Launch at login")->trigger();
        QCOMPARE(open().at(12), QStringLiteral("Launch at login [x]"));
    }

    void buttonsRunTheirActions()
    {
        open();
        item(*m_menu->menu(),
             MenuBarMenu::openItemTitle(GlobalHotkeys::shared().description(HotkeyName::showFloatingPromptPanel())))
            ->trigger();
        item(*m_menu->menu(), "Settings")->trigger();
        item(*m_menu->menu(), "Quit")->trigger();
        QCOMPARE(m_calls, (QStringList{"show", "settings", "quit"}));
    }

    void webPagesComeFromTheInformationDictionary()
    {
        open();
        item(*m_menu->menu(), "Help")->trigger();
        item(*m_menu->menu(), "Rate and review app")->trigger();
        item(*m_menu->menu(), "Report a bug")->trigger();
        // An address that does not form a web address opens nothing.
        item(*m_menu->menu(), "Suggest a feature")->trigger();
        item(*m_menu->menu(), "Grant accessibility permission")->trigger();
        QCOMPARE(m_desktop->workspace->openedURLs(),
                 (QList<QUrl>{QUrl("https://tavolinai.example.org/help.html"),
                              QUrl("https://forms.example.org/rate"),
                              QUrl("https://forms.example.org/bug"),
                              QUrl(Workspace::accessibilityPaneUrl())}));
    }
};

QTEST_MAIN(TestMenuBarMenu)
#include "tst_MenuBarMenu.moc"
