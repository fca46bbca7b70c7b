#include "app/AppViewModel.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryAccessibility.h"
#include "platform/memory/MemoryBundle.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using namespace std::chrono_literals;

// The trust is tested again on every tick; ticks come every 20 ms here instead of 5 s.
class TestAppViewModel : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<MemoryAccessibility> m_accessibility;

private Q_SLOTS:
    void init()
    {
        m_accessibility = std::make_shared<MemoryAccessibility>();
        PlatformServices services;
        services.accessibility = m_accessibility;
        services.bundle = std::make_shared<MemoryBundle>(QVariantMap{{"CFBundleShortVersionString", "2.5.1"}});
        Platform::install(services);
    }

    void readsVersionAndTrustAtCreation()
    {
        m_accessibility->setTrusted(true);
        // No tick within the test: only the test made at creation answers.
        const AppViewModel model(1h, nullptr);
        QSignalSpy announced(&model, &AppViewModel::accessibilityPermissionGrantedChanged);
        QCOMPARE(model.appVersion(), std::optional<QString>(QStringLiteral("2.5.1")));
        QVERIFY(announced.wait(5000));
        QCOMPARE(announced.count(), 1);
        QVERIFY(model.accessibilityPermissionGranted());
    }

    void aStalledTestNeitherBlocksTheEventLoopNorPilesUp()
    {
        m_accessibility->setTrusted(true);
        MemoryHold& hold = m_accessibility->trustHold();
        hold.hold();
        auto release = qScopeGuard([&hold] { hold.release(); });
        AppViewModel model(20ms, nullptr);
        QSignalSpy announced(&model, &AppViewModel::accessibilityPermissionGrantedChanged);
        QVERIFY(hold.waitUntilWaiting(1, 5s));

        // Five periods go by on the event loop while the test hangs; no second test is started behind it.
        bool turned = false;
        QTimer::singleShot(100ms, Qt::PreciseTimer, this, [&turned] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(turned, 30000);
        QCOMPARE(hold.waiting(), 1);
        QVERIFY(announced.isEmpty());
        QVERIFY(!model.accessibilityPermissionGranted());

        release.dismiss();
        hold.release();
        QVERIFY(announced.wait(5000));
        QVERIFY(model.accessibilityPermissionGranted());
    }

    void grantingAndRevokingShowAtTheNextTickWithoutAPrompt()
    {
        m_accessibility->setTrusted(false);
        AppViewModel model(20ms, nullptr);
        QSignalSpy ticks(&model, &AppViewModel::accessibilityPermissionGrantedChanged);

        m_accessibility->setTrusted(true);
        // The test made at creation may still answer with the old value first.
        QTRY_VERIFY(model.accessibilityPermissionGranted());
        QCOMPARE(ticks.constLast().constFirst().toBool(), true);

        m_accessibility->setTrusted(false);
        QTRY_VERIFY(!model.accessibilityPermissionGranted());
        // The platform's own permission prompt is never asked for.
        QVERIFY(!m_accessibility->trustPrompts().isEmpty());
        QVERIFY(!m_accessibility->trustPrompts().contains(true));
    }

    void everyTickAnnouncesAlsoAnUnchangedValue()
    {
        m_accessibility->setTrusted(true);
        AppViewModel model(20ms, nullptr);
        QSignalSpy ticks(&model, &AppViewModel::accessibilityPermissionGrantedChanged);
        QTRY_VERIFY(ticks.count() >= 3);
        for (const QList<QVariant>& tick : std::as_const(ticks))
            QCOMPARE(tick.constFirst().toBool(), true);
    }

    void productionPeriodIsFiveSeconds()
    {
        const AppViewModel model;
        const auto* timer = model.findChild<QTimer*>(QStringLiteral("accessibilityRetestTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->intervalAsDuration(), 5000ms);
        QVERIFY(!timer->isSingleShot());
    }

    void withoutVersionTextTheVersionIsNone_data()
    {
        QTest::addColumn<QVariantMap>("dictionary");
        QTest::newRow("number") << QVariantMap{{"CFBundleShortVersionString", 2}};
        QTest::newRow("missing") << QVariantMap{};
    }

    void withoutVersionTextTheVersionIsNone()
    {
        QFETCH(QVariantMap, dictionary);
        PlatformServices services;
        services.accessibility = m_accessibility;
        services.bundle = std::make_shared<MemoryBundle>(dictionary);
        Platform::install(services);
        QCOMPARE(AppViewModel(20ms, nullptr).appVersion(), std::nullopt);
    }

    void timerStopsWithTheModel()
    {
        int before = 0;
        {
            const AppViewModel model(10ms, nullptr);
            before = m_accessibility->trustPrompts().size();
        }
        // A test already on a worker may still finish; its answer goes nowhere.
        QThreadPool::globalInstance()->waitForDone();
        const int afterDestruction = m_accessibility->trustPrompts().size();
        // A timer of the same interval started after it: the model's would have ticked first.
        bool sentinel = false;
        QTimer::singleShot(10ms, Qt::PreciseTimer, this, [&sentinel] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(m_accessibility->trustPrompts().size(), afterDestruction);
        QVERIFY(afterDestruction >= before);
    }
};

QTEST_GUILESS_MAIN(TestAppViewModel)
#include "tst_AppViewModel.moc"
