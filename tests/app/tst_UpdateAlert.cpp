// The outcome of an update check as the user sees it: one message box per check, and a newer release's page
// opened from it.

#include "app/MenuBarMenu.h"
#include "app/TavolinAIApp.h"
#include "app/UpdateAlert.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryUpdater.h"
#include "settings/Defaults.h"
#include "support/MemoryDesktop.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString openPage = QStringLiteral("Open Download Page");

QList<QMessageBox*> shownBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

QStringList buttonsOf(const QMessageBox& box)
{
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

QAbstractButton* button(const QMessageBox& box, const QString& text)
{
    for (QAbstractButton* candidate : box.buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(Updater&)>)

class TestUpdateAlert : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::shared_ptr<MemoryUpdater> m_updater;

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>();
        m_updater = std::make_shared<MemoryUpdater>();
        PlatformServices services = Platform::services();
        services.updater = m_updater;
        Platform::install(services);
    }

    void cleanup()
    {
        for (QMessageBox* box : shownBoxes())
            delete box;
        m_desktop.reset();
        m_updater.reset();
    }

    void eachOutcomeIsShown_data()
    {
        QTest::addColumn<std::function<void(Updater&)>>("report");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");

        const QUrl page(QStringLiteral("https://tavolinai.example.org/release/1.1"));
        QTest::newRow("newer, with its page") << std::function<void(Updater&)>([page](Updater& updater) {
            Q_EMIT updater.updateAvailable("1.1", "1.0", page);
        }) << "Update available"
                                              << "Version 1.1 is available; you have 1.0."
                                              << QStringList{"Close", openPage};
        QTest::newRow("newer, no page that may be opened") << std::function<void(Updater&)>([](Updater& updater) {
            Q_EMIT updater.updateAvailable("2", "1.0", QUrl());
        }) << "Update available"
                                                           << "Version 2 is available; you have 1.0."
                                                           << QStringList{"Close"};
        QTest::newRow("up to date") << std::function<void(Updater&)>([](Updater& updater) {
            Q_EMIT updater.upToDate("1.0");
        }) << "You're up to date"
                                    << "Version 1.0 is the newest version available." << QStringList{"Close"};
        QTest::newRow("failed") << std::function<void(Updater&)>([](Updater& updater) {
            Q_EMIT updater.checkFailed("Host not found");
        }) << "Update check failed"
                                << "Host not found" << QStringList{"Close"};
    }

    void eachOutcomeIsShown()
    {
        QFETCH(std::function<void(Updater&)>, report);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);

        const UpdateAlert alert(*m_updater);
        report(*m_updater);
        QTRY_COMPARE(shownBoxes().size(), 1);
        const QMessageBox* box = shownBoxes().first();
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
        QCOMPARE(buttonsOf(*box), buttons);
    }

    void newerReleasesPageIsOpenedFromTheBox()
    {
        const UpdateAlert alert(*m_updater);
        const QUrl page(QStringLiteral("https://tavolinai.example.org/release/1.1"));
        Q_EMIT m_updater->updateAvailable(QStringLiteral("1.1"), QStringLiteral("1.0"), page);
        QTRY_COMPARE(shownBoxes().size(), 1);
        QAbstractButton* open = button(*shownBoxes().first(), openPage);
        QVERIFY(open);
        QVERIFY(m_desktop->workspace->openedURLs().isEmpty());
        open->click();
        QCOMPARE(m_desktop->workspace->openedURLs(), QList<QUrl>{page});
        QTRY_VERIFY(shownBoxes().isEmpty());
    }

    void trayItemChecksAndTheApplicationShowsTheOutcome()
    {
        Defaults::shared().setHasOnboardingFlowCompletedOnce(true);
        TavolinAIApp tavolinAI;
        tavolinAI.applicationDidFinishLaunching();
        m_updater->setCanCheckForUpdates(true);
        QMenu* menu = tavolinAI.menuBarMenu()->menu();
        Q_EMIT menu->aboutToShow();
        QAction* check = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Check for updates"))
                check = action;
        }
        QVERIFY(check);
        check->trigger();
        QCOMPARE(m_updater->checks(), 1);
        QVERIFY(shownBoxes().isEmpty());

        Q_EMIT m_updater->upToDate(QStringLiteral("1.0"));
        QTRY_COMPARE(shownBoxes().size(), 1);
        QCOMPARE(shownBoxes().first()->windowTitle(), QStringLiteral("You're up to date"));
        tavolinAI.applicationWillTerminate();
    }
};

QTEST_MAIN(TestUpdateAlert)
#include "tst_UpdateAlert.moc"
