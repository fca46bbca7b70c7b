#include "app/UpdaterViewModel.h"
#include "platform/memory/MemoryUpdater.h"

#include <QSignalSpy>
#include <QTest>

class TestUpdaterViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void falseUntilTheUpdaterReports()
    {
        const UpdaterViewModel model;
        QVERIFY(!model.canCheckForUpdates());
    }

    void bindingDeliversTheCurrentValueAtOnceAndEveryLaterOne()
    {
        MemoryUpdater updater;
        updater.setCanCheckForUpdates(true);
        UpdaterViewModel model;
        QSignalSpy announced(&model, &UpdaterViewModel::canCheckForUpdatesChanged);
        model.bind(updater);
        QVERIFY(model.canCheckForUpdates());
        QCOMPARE(announced.count(), 1);

        updater.setCanCheckForUpdates(false);
        QVERIFY(!model.canCheckForUpdates());
        updater.setCanCheckForUpdates(false);
        QCOMPARE(announced.count(), 3);
        QCOMPARE(announced.constLast().constFirst().toBool(), false);
    }

    void updaterGoingAwayLeavesTheLastValue()
    {
        UpdaterViewModel model;
        {
            MemoryUpdater updater;
            model.bind(updater);
            updater.setCanCheckForUpdates(true);
        }
        QVERIFY(model.canCheckForUpdates());
    }
};

QTEST_GUILESS_MAIN(TestUpdaterViewModel)
#include "tst_UpdaterViewModel.moc"
