#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QTest>
#include <future>

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesAreExact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("resize") << NotificationName::resizePromptWindow() << "ResizePromptWindow";
        QTest::newRow("cursor") << NotificationName::cursorLocationUpdated() << "CursorLocationUpdated";
        QTest::newRow("close") << NotificationName::closePromptWindow() << "ClosePromptWindow";
        QTest::newRow("get") << NotificationName::getAutocompleteSuggestion() << "GetAutocompleteSuggestion";
        QTest::newRow("accept") << NotificationName::acceptAutocompleteSuggestion() << "AcceptAutocompleteSuggestion";
        QTest::newRow("cancel") << NotificationName::cancelAutoComplete() << "CancelAutoComplete";
    }

    void namesAreExact()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    void deliversSynchronouslyWithTheUserInfoAsPosted()
    {
        NotificationCenter center;
        QVariantHash received;
        int calls = 0;
        const NotificationSubscription subscription =
            center.observe(NotificationName::resizePromptWindow(), [&](const QVariantHash& userInfo) {
                received = userInfo;
                ++calls;
            });
        center.post(NotificationName::resizePromptWindow(), {{"height", 300.0}, {"centered", true}});
        // Delivered before post returns, types untouched: the observers' tolerance rules read them.
        QCOMPARE(calls, 1);
        QCOMPARE(received.value("height").typeId(), QMetaType::Double);
        QCOMPARE(received.value("centered").typeId(), QMetaType::Bool);
        QCOMPARE(received.value("height").toDouble(), 300.0);
    }

    void onlyObserversOfTheNameAreCalledInSubscriptionOrder()
    {
        NotificationCenter center;
        QStringList calls;
        const auto first = center.observe(QStringLiteral("A"), [&](const QVariantHash&) { calls << "first"; });
        const auto other = center.observe(QStringLiteral("B"), [&](const QVariantHash&) { calls << "other"; });
        const auto second = center.observe(QStringLiteral("A"), [&](const QVariantHash&) { calls << "second"; });
        center.post(QStringLiteral("A"));
        QCOMPARE(calls, QStringList({"first", "second"}));
    }

    void cancelledOrDestroyedSubscriptionsAreNotCalled()
    {
        NotificationCenter center;
        int cancelled = 0;
        int destroyed = 0;
        int kept = 0;
        NotificationSubscription a = center.observe("N", [&](const QVariantHash&) { ++cancelled; });
        {
            const NotificationSubscription b = center.observe("N", [&](const QVariantHash&) { ++destroyed; });
        }
        NotificationSubscription c = center.observe("N", [&](const QVariantHash&) { ++kept; });
        a.cancel();
        QVERIFY(!a.isActive());
        a.cancel(); // twice is harmless
        center.post("N");
        QCOMPARE(cancelled, 0);
        QCOMPARE(destroyed, 0);
        QCOMPARE(kept, 1);
    }

    void movingKeepsOneLiveSubscription()
    {
        NotificationCenter center;
        int calls = 0;
        NotificationSubscription original = center.observe("N", [&](const QVariantHash&) { ++calls; });
        NotificationSubscription moved = std::move(original);
        original.cancel(); // the moved-from token owns nothing
        center.post("N");
        QCOMPARE(calls, 1);
        NotificationSubscription other = center.observe("N", [&](const QVariantHash&) { calls += 10; });
        moved = std::move(other); // assignment cancels what it held before
        center.post("N");
        QCOMPARE(calls, 11);
    }

    void handlerMayCancelAnotherDuringDelivery()
    {
        NotificationCenter center;
        NotificationSubscription later;
        int laterCalls = 0;
        int addedCalls = 0;
        NotificationSubscription added;
        const auto first = center.observe("N", [&](const QVariantHash&) {
            later.cancel();
            if (!added.isActive())
                added = center.observe("N", [&](const QVariantHash&) { ++addedCalls; });
        });
        later = center.observe("N", [&](const QVariantHash&) { ++laterCalls; });
        center.post("N");
        QCOMPARE(laterCalls, 0);
        // Added during this post: called from the next one on.
        QCOMPARE(addedCalls, 0);
        center.post("N");
        QCOMPARE(addedCalls, 1);
    }

    void handlerMayCancelItself()
    {
        NotificationCenter center;
        int calls = 0;
        NotificationSubscription self;
        self = center.observe("N", [&](const QVariantHash&) {
            ++calls;
            self.cancel();
        });
        center.post("N");
        center.post("N");
        QCOMPARE(calls, 1);
    }

    void subscriptionOutlivingItsCenterIsHarmless()
    {
        NotificationSubscription subscription;
        {
            NotificationCenter center;
            subscription = center.observe("N", [](const QVariantHash&) {});
        }
        QVERIFY(!subscription.isActive());
        subscription.cancel();
    }

    void defaultCenterIsOneInstance()
    {
        // Asked for on another thread first: an observer added through that answer hears a post made here.
        NotificationCenter* const fromWorker =
            std::async(std::launch::async, [] { return &NotificationCenter::defaultCenter(); }).get();
        // Compared as addresses: what the worker was given may have gone with its thread.
        QVERIFY2(fromWorker == &NotificationCenter::defaultCenter(), "another thread is given another centre");
        int calls = 0;
        const auto s = fromWorker->observe(NotificationName::closePromptWindow(), [&](const QVariantHash& info) {
            QVERIFY(info.isEmpty());
            ++calls;
        });
        NotificationCenter::defaultCenter().post(NotificationName::closePromptWindow());
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
