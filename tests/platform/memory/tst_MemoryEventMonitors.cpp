#include "platform/memory/MemoryEventMonitors.h"
#include "platform/memory/MemoryLoginItems.h"

#include <QtTest>

// The in-memory monitors stand in for the real ones in the hub's tests: they must keep the same
// contract (mask filtering, installation order, removal from inside a handler, refusal).
class TestMemoryEventMonitors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversByMaskInInstallationOrder();
    void removalInsideAHandler();
    void refusedMonitorsAreNone();
    void loginItemsFailureKeepsTheState();
};

void TestMemoryEventMonitors::deliversByMaskInInstallationOrder()
{
    MemoryEventMonitors monitors;
    QStringList seen;
    const auto keys =
        monitors.addGlobalMonitorForEvents(EventMask::keyDown | EventMask::keyUp, [&](const MonitoredEvent& e) {
            seen << QStringLiteral("keys %1").arg(e.keyCode);
        });
    const auto mouse =
        monitors.addGlobalMonitorForEvents(EventMask::leftMouseDown | EventMask::scrollWheel,
                                           [&](const MonitoredEvent&) { seen << QStringLiteral("mouse"); });
    const auto downs = monitors.addGlobalMonitorForEvents(
        EventMask::keyDown, [&](const MonitoredEvent& e) { seen << QStringLiteral("downs %1").arg(e.keyCode); });
    QVERIFY(keys && mouse && downs);
    QCOMPARE(monitors.installedMasks(),
             (QList<quint64>{EventMask::keyDown | EventMask::keyUp,
                             EventMask::leftMouseDown | EventMask::scrollWheel,
                             EventMask::keyDown}));

    monitors.send({MonitoredEvent::Type::keyDown, 36});
    monitors.send({MonitoredEvent::Type::keyUp, 48});
    monitors.send({MonitoredEvent::Type::scrollWheel});
    QCOMPARE(seen,
             (QStringList{QStringLiteral("keys 36"),
                          QStringLiteral("downs 36"),
                          QStringLiteral("keys 48"),
                          QStringLiteral("mouse")}));
}

void TestMemoryEventMonitors::removalInsideAHandler()
{
    MemoryEventMonitors monitors;
    int first = 0;
    int second = 0;
    std::optional<EventMonitors::MonitorToken> secondToken;
    const auto firstToken = monitors.addGlobalMonitorForEvents(EventMask::keyDown, [&](const MonitoredEvent&) {
        ++first;
        monitors.removeMonitor(*secondToken); // a later monitor removed before its turn hears nothing
    });
    secondToken = monitors.addGlobalMonitorForEvents(EventMask::keyDown, [&](const MonitoredEvent&) { ++second; });
    monitors.send({MonitoredEvent::Type::keyDown, 0});
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    monitors.removeMonitor(*firstToken);
    monitors.removeMonitor(*firstToken); // twice: ignored
    monitors.send({MonitoredEvent::Type::keyDown, 0});
    QCOMPARE(first, 1);
    QVERIFY(monitors.installedMasks().isEmpty());
}

void TestMemoryEventMonitors::refusedMonitorsAreNone()
{
    MemoryEventMonitors monitors;
    monitors.setRefusesMonitors(true);
    QVERIFY(!monitors.addGlobalMonitorForEvents(EventMask::keyDown, [](const MonitoredEvent&) {}));
    monitors.setRefusesMonitors(false);
    QVERIFY(!monitors.addGlobalMonitorForEvents(EventMask::keyDown, {})); // no handler, no monitor
    const auto token = monitors.addGlobalMonitorForEvents(EventMask::keyDown, [](const MonitoredEvent&) {});
    QVERIFY(token && *token != 0);
}

void TestMemoryEventMonitors::loginItemsFailureKeepsTheState()
{
    MemoryLoginItems items;
    QVERIFY(items.setEnabled(true));
    QVERIFY(items.isEnabled());
    items.setFails(true);
    QVERIFY(!items.setEnabled(false));
    QVERIFY(items.isEnabled());
}

QTEST_APPLESS_MAIN(TestMemoryEventMonitors)
#include "tst_MemoryEventMonitors.moc"
