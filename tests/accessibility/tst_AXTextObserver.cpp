#include "LogCapture.h"
#include "accessibility/AXTextObserver.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Collects the caret reports while it lives.
struct Reports
{
    Reports()
        : subscription(NotificationCenter::defaultCenter().observe(
            NotificationName::cursorLocationUpdated(),
            [this](const QVariantHash& userInfo) { list.append(userInfo); }))
    { }
    QList<QVariantHash> list;
    NotificationSubscription subscription;
};

// A text area whose every range has the same bounds, focused, in the application of the pid.
AXUIElement caretField(MemoryDesktop& desktop, qint32 pid)
{
    const AXUIElement field = desktop.addField(pid,
                                               {QStringLiteral("AXTextArea"),
                                                QStringLiteral("abc"),
                                                CFRange{3, 0},
                                                QPointF(100, 200),
                                                QSizeF(300, 40),
                                                std::nullopt,
                                                1});
    desktop.setBoundsForRange(field, QRectF(140, 210, 8, 16));
    desktop.accessibility->focus(field);
    return field;
}

const QString kManual = QStringLiteral("AXManualAccessibility");

} // namespace

class TestAXTextObserver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manualAccessibility_data();
    void manualAccessibility();
    void registersThreeNotifications();
    void creationFailure();
    void notificationDispatch();
    void reportCarriesTypedValues();
    void nothingWhileThisProgramIsFrontmost();
    void strategyByName_data();
    void strategyByName();
    void unhandledNotificationIsOnlyLogged();
    void destroyedObserverReportsNothing();
    void textEditEmptyFieldMeasurementSettles_data();
    void textEditEmptyFieldMeasurementSettles();
};

void TestAXTextObserver::manualAccessibility_data()
{
    QTest::addColumn<QString>("frontmostName"); // null: no frontmost application
    QTest::addColumn<bool>("setFails");
    QTest::addColumn<QStringList>("expectedLog");

    QTest::newRow("listed application") << QStringLiteral("Firefox") << false
                                        << QStringList{QStringLiteral(
                                               "🟢 Setting 'AXManualAccessibility' for Firefox succeeded")};
    QTest::newRow("listed application refuses")
        << QStringLiteral("Spark Desktop") << true
        << QStringList{QStringLiteral("🔴 Setting 'AXManualAccessibility' for Spark Desktop failed")};
    QTest::newRow("application not in the list") << QStringLiteral("TextEdit") << false << QStringList();
    QTest::newRow("name that only begins like a listed one")
        << QStringLiteral("Firefox Nightly") << false << QStringList();
    QTest::newRow("no frontmost application") << QString() << false << QStringList();
}

void TestAXTextObserver::manualAccessibility()
{
    QFETCH(QString, frontmostName);
    QFETCH(bool, setFails);
    QFETCH(QStringList, expectedLog);

    MemoryDesktop desktop;
    // The list is tested by the frontmost application's name, the attribute set on the pid given.
    if (!frontmostName.isNull())
        desktop.frontmost(frontmostName, 10);
    const AXUIElement target = desktop.accessibility->addApplication(20);
    if (setFails)
        desktop.accessibility->failSetAttribute(target, kManual, AXError::attributeUnsupported);

    LogCapture log;
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(20);
    QVERIFY(observer);
    QCOMPARE(log.lines(), expectedLog);

    const auto sets = desktop.accessibility->sets();
    if (expectedLog.isEmpty()) {
        QVERIFY(sets.isEmpty());
    } else {
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().element, target);
        QCOMPARE(sets.first().attribute, kManual);
        QCOMPARE(sets.first().value, AXAttributeValue::fromBool(true));
    }
}

void TestAXTextObserver::registersThreeNotifications()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    QVERIFY(observer);
    const auto* memoryObserver = dynamic_cast<const MemoryAXObserver*>(observer->observer());
    QVERIFY(memoryObserver);
    QCOMPARE(memoryObserver->pid(), 10);
    const AXUIElement app = desktop.accessibility->application(10);
    QCOMPARE(memoryObserver->registrations(),
             (QList<QPair<AXUIElement, QString>>{{app, QStringLiteral("AXValueChanged")},
                                                 {app, QStringLiteral("AXSelectedTextChanged")},
                                                 {app, QStringLiteral("AXFocusedUIElementChanged")}}));
}

void TestAXTextObserver::creationFailure()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    desktop.accessibility->setObserverCreateError(AXError::apiDisabled);
    QVERIFY(!AXTextObserver::create(10));
}

void TestAXTextObserver::notificationDispatch()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    QVERIFY(observer);
    Reports reports;

    const AXUIElement field = caretField(desktop, 10);
    QTRY_COMPARE(reports.list.size(), 1);
    QCOMPARE(reports.list.at(0).value(QStringLiteral("focusChanged")), QVariant(true));

    desktop.accessibility->changeValue(field, QStringLiteral("abcd"));
    QTRY_COMPARE(reports.list.size(), 2);
    QCOMPARE(reports.list.at(1).value(QStringLiteral("focusChanged")), QVariant(false));

    desktop.accessibility->post(field, QStringLiteral("AXSelectedTextChanged"));
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(reports.list.size(), 2);
}

void TestAXTextObserver::reportCarriesTypedValues()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    Reports reports;
    const AXUIElement field = caretField(desktop, 10);
    QTRY_COMPARE(reports.list.size(), 1);

    const QVariantHash report = reports.list.first();
    QCOMPARE(report.size(), 5);
    QCOMPARE(report.value(QStringLiteral("cursorX")).typeId(), QMetaType::Double);
    QCOMPARE(report.value(QStringLiteral("cursorY")).typeId(), QMetaType::Double);
    QCOMPARE(report.value(QStringLiteral("cursorHeight")).typeId(), QMetaType::Double);
    QCOMPARE(report.value(QStringLiteral("focusChanged")).typeId(), QMetaType::Bool);
    QCOMPARE(report.value(QStringLiteral("cursorX")).toDouble(), 141.0);
    QCOMPARE(report.value(QStringLiteral("cursorY")).toDouble(), 207.0);
    // Down to the bottom of the caret's line, from the point raised above it.
    QCOMPARE(report.value(QStringLiteral("cursorHeight")).toDouble(), 19.0);
    QCOMPARE(report.value(QStringLiteral("focusedElement")).value<AXUIElement>(), field);
}

void TestAXTextObserver::nothingWhileThisProgramIsFrontmost()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    Reports reports;
    const AXUIElement field = caretField(desktop, 10);
    desktop.frontmostSelf(1);
    desktop.accessibility->changeValue(field, QStringLiteral("abcd"));
    QVERIFY(Barrier::drainEventLoop());
    QVERIFY(reports.list.isEmpty());

    observer->updateCursorLocation(field, true);
    QVERIFY(reports.list.isEmpty());
}

void TestAXTextObserver::strategyByName_data()
{
    QTest::addColumn<QString>("name"); // null: an application without a name
    QTest::addColumn<QPointF>("expected");

    // One field, seen through each strategy: bounds of every range at (140, 210), position (100, 200),
    // caret after "abc" on line 1.
    const QPointF generic(141, 207);
    QTest::newRow("other application") << QStringLiteral("Writer") << generic;
    QTest::newRow("no name") << QString() << generic;
    QTest::newRow("listed but without a strategy") << QStringLiteral("Firefox") << generic;
    QTest::newRow("name only begins with Safari") << QStringLiteral("Safari Technology Preview") << generic;
    QTest::newRow("case matters") << QStringLiteral("textedit") << generic;
    QTest::newRow("Code") << QStringLiteral("Code") << QPointF(105, 200);
    QTest::newRow("TextEdit") << QStringLiteral("TextEdit") << QPointF(145, 210);
    QTest::newRow("Notes") << QStringLiteral("Notes") << QPointF(145, 210);
    QTest::newRow("Safari") << QStringLiteral("Safari") << QPointF(120, 192);
    QTest::newRow("Brave Browser") << QStringLiteral("Brave Browser") << QPointF(120, 192);
    QTest::newRow("Google Chrome") << QStringLiteral("Google Chrome") << QPointF(120, 192);
    QTest::newRow("Slack") << QStringLiteral("Slack") << QPointF(134, 207);
    QTest::newRow("Spark Desktop") << QStringLiteral("Spark Desktop") << QPointF(120, 200);
}

void TestAXTextObserver::strategyByName()
{
    QFETCH(QString, name);
    QFETCH(QPointF, expected);

    MemoryDesktop desktop;
    RunningApplication application = desktop.frontmost(name.isNull() ? QStringLiteral("x") : name, 10);
    if (name.isNull()) {
        application.localizedName.reset();
        desktop.workspace->setFrontmostApplication(application);
    }
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    QVERIFY(observer);
    Reports reports;
    caretField(desktop, 10);

    QTRY_COMPARE(reports.list.size(), 1);
    const QVariantHash report = reports.list.first();
    QCOMPARE(
        QPointF(report.value(QStringLiteral("cursorX")).toDouble(), report.value(QStringLiteral("cursorY")).toDouble()),
        expected);
}

void TestAXTextObserver::unhandledNotificationIsOnlyLogged()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    Reports reports;
    const AXUIElement field = caretField(desktop, 10);
    QTRY_COMPARE(reports.list.size(), 1);

    LogCapture log;
    desktop.accessibility->clearLog();
    observer->handleNotification(field, QStringLiteral("AXTitleChanged"));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("🔴 Unhandled notification: AXTitleChanged")});
    QCOMPARE(reports.list.size(), 1);
    QVERIFY(desktop.accessibility->reads().isEmpty());
}

void TestAXTextObserver::destroyedObserverReportsNothing()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 10);
    std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    Reports reports;
    caretField(desktop, 10); // queues a focus notification
    observer.reset();
    QVERIFY(Barrier::drainEventLoop());
    QVERIFY(reports.list.isEmpty());
}

void TestAXTextObserver::textEditEmptyFieldMeasurementSettles_data()
{
    QTest::addColumn<bool>("boundsAvailable");
    QTest::newRow("measured") << true;
    QTest::newRow("no bounds") << false;
}

void TestAXTextObserver::textEditEmptyFieldMeasurementSettles()
{
    QFETCH(bool, boundsAvailable);

    // The measurement's own writes come back as value changes; they must not measure again and again.
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 10);
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(10);
    Reports reports;
    const AXUIElement field = desktop.addField(
        10, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, QPointF(100, 200), QSizeF(300, 40)});
    desktop.setBoundsForRange(field, boundsAvailable ? std::optional(QRectF(104, 202, 5, 16)) : std::nullopt);
    desktop.accessibility->focus(field);
    QVERIFY(Barrier::drainEventLoop());

    QCOMPARE(desktop.accessibility->sets().size(), 2);
    QCOMPARE(desktop.accessibility->storedAttribute(field, QStringLiteral("AXValue")),
             std::optional(AXAttributeValue::fromString(QString())));
    if (boundsAvailable) {
        QCOMPARE(reports.list.size(), 3); // the focus change, then the two echoes from the cache
        for (const QVariantHash& report : std::as_const(reports.list))
            QCOMPARE(QPointF(report.value(QStringLiteral("cursorX")).toDouble(),
                             report.value(QStringLiteral("cursorY")).toDouble()),
                     QPointF(104, 202));
    } else {
        QVERIFY(reports.list.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestAXTextObserver)
#include "tst_AXTextObserver.moc"
