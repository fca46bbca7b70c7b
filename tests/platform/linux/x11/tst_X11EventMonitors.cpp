#include "platform/linux/x11/X11EventMonitors.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/XRoundTrip.h"

#include <QProcess>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

namespace {

constexpr int timeout = Deadline::desktopStepMs;

// X11 keycodes (evdev) of physical keys the tables below press.
constexpr int keyY = 29;     // "y" on us, "z" on de
constexpr int keyMinus = 20; // "-" on us, "ß" on de
constexpr int keyA = 38;
constexpr int keyC = 54;
constexpr int keyS = 39;
constexpr int keyReturn = 36;
constexpr int keyTab = 23;
constexpr int keyBackSpace = 22;
constexpr int keyEscape = 9;
constexpr int keyLeft = 113;
constexpr int keyRight = 114;
constexpr int keyDown = 116;
constexpr int keyUp = 111;
constexpr int keyControl = 37;
constexpr int keyShift = 50;
constexpr int keyAlt = 64;
constexpr int keySuper = 133;
constexpr int keyRightAlt = 108; // AltGr (ISO_Level3_Shift) on de
constexpr int keyCapsLock = 66;
constexpr int keyNumLock = 77;

void setLayout(const QString& layout)
{
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {layout}), 0);
}

} // namespace

class TestX11EventMonitors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void keyEvents_data();
    void keyEvents();
    void layoutChangeIsFollowed();
    void altGrIsAModifierTheLocksAreNot_data();
    void altGrIsAModifierTheLocksAreNot();
    void modifiersAreTheKeysHeldAtTheEvent_data();
    void modifiersAreTheKeysHeldAtTheEvent();
    void windowActivationsAreReported();
    void mouseEvents();
    void monitorsSeeOnlyTheirMask();
    void removedMonitorHearsNothing();
    void ownWindowsAreNotReported();

private:
    struct Recorder
    {
        QList<MonitoredEvent> events;
        EventMonitors::Handler handler()
        {
            return [this](const MonitoredEvent& event) { events.append(event); };
        }
    };

    std::unique_ptr<X11EventMonitors> m_monitors;
    DesktopDriver m_input;
};

void TestX11EventMonitors::initTestCase()
{
    QVERIFY(m_input.isValid());
    m_monitors = std::make_unique<X11EventMonitors>();
    QVERIFY(m_monitors->isValid());
    setLayout(QStringLiteral("us"));
    // The pointer rests on the bare root window, away from any window of ours.
    m_input.movePointer(1500, 900);
}

void TestX11EventMonitors::cleanup()
{
    setLayout(QStringLiteral("us"));
}

void TestX11EventMonitors::keyEvents_data()
{
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<int>("x11KeyCode");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("characters");

    const QList<int> none;
    QTest::newRow("a") << none << keyA << 0 << quint64(0) << QStringLiteral("a");
    QTest::newRow("Return") << none << keyReturn << 36 << quint64(0) << QStringLiteral("\r");
    QTest::newRow("Tab") << none << keyTab << 48 << quint64(0) << QStringLiteral("\t");
    QTest::newRow("Delete") << none << keyBackSpace << 51 << quint64(0) << QStringLiteral("\b");
    QTest::newRow("Escape") << none << keyEscape << 53 << quint64(0) << QStringLiteral("\x1b");
    QTest::newRow("left") << none << keyLeft << 123 << quint64(0) << QString();
    QTest::newRow("right") << none << keyRight << 124 << quint64(0) << QString();
    QTest::newRow("down") << none << keyDown << 125 << quint64(0) << QString();
    QTest::newRow("up") << none << keyUp << 126 << quint64(0) << QString();
    QTest::newRow("Ctrl+C is Command") << QList<int>{keyControl} << keyC << 8 << ModifierFlag::command
                                       << QStringLiteral("c");
    QTest::newRow("Shift+A keeps the shift")
        << QList<int>{keyShift} << keyA << 0 << ModifierFlag::shift << QStringLiteral("A");
    QTest::newRow("Alt is Option") << QList<int>{keyAlt} << keyA << 0 << ModifierFlag::option << QStringLiteral("a");
    QTest::newRow("Super is Control") << QList<int>{keySuper} << keyA << 0 << ModifierFlag::control
                                      << QStringLiteral("a");
    QTest::newRow("Ctrl+Super+Return") << QList<int>{keyControl, keySuper} << keyReturn << 36
                                       << (ModifierFlag::command | ModifierFlag::control) << QStringLiteral("\r");
}

void TestX11EventMonitors::keyEvents()
{
    QFETCH(QList<int>, modifiers);
    QFETCH(int, x11KeyCode);
    QFETCH(int, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, characters);

    Recorder downs;
    Recorder ups;
    const auto downToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, downs.handler());
    const auto upToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyUp, ups.handler());
    QVERIFY(downToken && upToken);

    for (const int modifier : modifiers)
        m_input.key(modifier, true);
    m_input.key(x11KeyCode, true);
    m_input.key(x11KeyCode, false);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        m_input.key(*it, false);

    QTRY_COMPARE_WITH_TIMEOUT(ups.events.size(), modifiers.size() + 1, timeout);
    QCOMPARE(downs.events.size(), modifiers.size() + 1);
    for (const Recorder* recorder : {&downs, &ups}) {
        const auto it = std::find_if(recorder->events.cbegin(), recorder->events.cend(), [&](const MonitoredEvent& e) {
            return e.keyCode == keyCode;
        });
        QVERIFY(it != recorder->events.cend());
        QCOMPARE(it->modifierFlags, flags);
        QCOMPARE(it->charactersIgnoringModifiers, characters);
        QVERIFY(!it->isARepeat);
    }
    QCOMPARE(downs.events.first().type, MonitoredEvent::Type::keyDown);
    QCOMPARE(ups.events.first().type, MonitoredEvent::Type::keyUp);
    m_monitors->removeMonitor(*downToken);
    m_monitors->removeMonitor(*upToken);
}

void TestX11EventMonitors::layoutChangeIsFollowed()
{
    struct Case
    {
        const char* layout;
        int x11KeyCode;
        int keyCode;
        QString characters;
    };
    const Case cases[] = {
        {"us", keyY, 16, QStringLiteral("y")},
        {"de", keyY, 16, QStringLiteral("z")},
        {"de", keyMinus, 27, QStringLiteral("ß")},
        {"us", keyMinus, 27, QStringLiteral("-")},
    };
    Recorder downs;
    const auto token = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, downs.handler());
    QVERIFY(token);
    for (const Case& c : cases) {
        setLayout(QString::fromLatin1(c.layout));
        downs.events.clear();
        m_input.chord({c.x11KeyCode});
        QTRY_COMPARE_WITH_TIMEOUT(downs.events.size(), 1, timeout);
        QCOMPARE(downs.events.first().keyCode, c.keyCode);
        QCOMPARE(downs.events.first().charactersIgnoringModifiers, c.characters);
    }
    m_monitors->removeMonitor(*token);
}

void TestX11EventMonitors::altGrIsAModifierTheLocksAreNot_data()
{
    QTest::addColumn<int>("x11KeyCode");
    QTest::addColumn<quint64>("flags");
    QTest::newRow("AltGr") << keyRightAlt << ModifierFlag::altGraph;
    QTest::newRow("Caps Lock") << keyCapsLock << quint64(0);
    QTest::newRow("Num Lock") << keyNumLock << quint64(0);
}

// On a German keyboard right Alt is AltGr: Tab pressed with it carries its flag. A lock key held, or on,
// is no modifier.
void TestX11EventMonitors::altGrIsAModifierTheLocksAreNot()
{
    QFETCH(int, x11KeyCode);
    QFETCH(quint64, flags);
    setLayout(QStringLiteral("de"));
    Recorder downs;
    const auto token = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, downs.handler());
    QVERIFY(token);
    m_input.key(x11KeyCode, true);
    m_input.chord({keyTab});
    m_input.key(x11KeyCode, false);
    // A lock key pressed and let go stays on.
    m_input.chord({keyTab});
    if (flags == 0)
        m_input.chord({x11KeyCode});
    m_input.sync();
    m_monitors->processPendingEvents();
    QList<quint64> tabs;
    for (const MonitoredEvent& event : std::as_const(downs.events)) {
        if (event.keyCode == 48)
            tabs.append(event.modifierFlags);
    }
    QCOMPARE(tabs, (QList<quint64>{flags, 0}));
    m_monitors->removeMonitor(*token);
}

void TestX11EventMonitors::modifiersAreTheKeysHeldAtTheEvent_data()
{
    QTest::addColumn<int>("x11KeyCode");
    QTest::addColumn<QString>("characters");
    QTest::newRow("Ctrl+S") << keyS << QStringLiteral("s");
    QTest::newRow("Ctrl+C") << keyC << QStringLiteral("c");
}

// On a busy machine the monitors read the keys well after they were pressed, by which time the keyboard
// has moved on: a state read then (the keymap reloaded after a keyboard change, with its modifiers) says
// Ctrl is up. The key released while Ctrl was down is still judged with Ctrl, so it asks for nothing.
void TestX11EventMonitors::modifiersAreTheKeysHeldAtTheEvent()
{
    QFETCH(int, x11KeyCode);
    QFETCH(QString, characters);
    Recorder downs;
    Recorder ups;
    const auto downToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, downs.handler());
    const auto upToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyUp, ups.handler());
    QVERIFY(downToken && upToken);

    m_input.key(keyControl, true);
    m_monitors->processPendingEvents();
    QCOMPARE(downs.events.size(), 1);
    // Not read until everything below has happened: the keyboard changes (as it does when input switches
    // devices), the key goes down and up, then Ctrl.
    setLayout(QStringLiteral("de"));
    m_input.key(x11KeyCode, true);
    m_input.key(x11KeyCode, false);
    m_input.key(keyControl, false);
    m_input.sync();
    m_monitors->processPendingEvents();

    QCOMPARE(downs.events.size(), 2);
    QCOMPARE(ups.events.size(), 2);
    for (const MonitoredEvent& event : {downs.events.at(1), ups.events.at(0)}) {
        QCOMPARE(event.modifierFlags, ModifierFlag::command);
        QCOMPARE(event.charactersIgnoringModifiers, characters);
    }
    // Ctrl's own release is judged as the server's key events are: with what was down just before it.
    QCOMPARE(ups.events.at(1).modifierFlags, ModifierFlag::command);
    // And afterwards nothing is held.
    m_input.chord({keyA});
    m_input.sync();
    m_monitors->processPendingEvents();
    QCOMPARE(ups.events.size(), 3);
    QCOMPARE(ups.events.at(2).modifierFlags, quint64(0));
    m_monitors->removeMonitor(*downToken);
    m_monitors->removeMonitor(*upToken);
}

void TestX11EventMonitors::windowActivationsAreReported()
{
    Recorder activations;
    const auto token = m_monitors->addGlobalMonitorForEvents(EventMask::windowActivated, activations.handler());
    QVERIFY(token);
    // The recorders live on this stack: a failure must not leave them listening.
    const auto removeToken = qScopeGuard([this, &token] { m_monitors->removeMonitor(*token); });
    QWidget first;
    QWidget second;
    for (QWidget* window : {&first, &second}) {
        window->setGeometry(100, 100, 300, 200);
        window->show();
        window->raise();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, timeout));
        QTRY_COMPARE_WITH_TIMEOUT(m_input.activeWindow(), static_cast<unsigned long>(window->winId()), timeout);
        m_monitors->processPendingEvents();
        QVERIFY(!activations.events.isEmpty());
        QCOMPARE(activations.events.constLast().type, MonitoredEvent::Type::windowActivated);
        QCOMPARE(activations.events.constLast().windowNumber, quint64(window->winId()));
        QCOMPARE(activations.events.constLast().windowProcessIdentifier, qint32(QCoreApplication::applicationPid()));
    }
    const qsizetype seen = activations.events.size();
    // The key that follows carries the window it was pressed in.
    Recorder keys;
    const auto keyToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, keys.handler());
    QVERIFY(keyToken);
    const auto removeKeyToken = qScopeGuard([this, &keyToken] { m_monitors->removeMonitor(*keyToken); });
    second.hide();
    first.hide();
    // The unmaps reach the server before the key does: a key typed into a window of ours is not reported.
    QVERIFY(Barrier::windowManagerRoundTrip());
    m_input.chord({keyA});
    m_input.sync();
    m_monitors->processPendingEvents();
    // No window active ("none" between windows) is not an activation.
    for (qsizetype i = seen; i < activations.events.size(); ++i)
        QVERIFY(activations.events.at(i).windowNumber != 0);
    QCOMPARE(keys.events.size(), 1);
    QCOMPARE(keys.events.first().windowNumber, activations.events.constLast().windowNumber);
}

void TestX11EventMonitors::mouseEvents()
{
    Recorder clicks;
    Recorder scrolls;
    const auto clickToken = m_monitors->addGlobalMonitorForEvents(EventMask::leftMouseDown, clicks.handler());
    const auto scrollToken = m_monitors->addGlobalMonitorForEvents(EventMask::scrollWheel, scrolls.handler());
    QVERIFY(clickToken && scrollToken);

    m_input.click(1);
    m_input.click(3); // neither a left click nor a wheel
    m_input.click(4);
    m_input.click(5);
    QTRY_COMPARE_WITH_TIMEOUT(scrolls.events.size(), 2, timeout);
    QCOMPARE(clicks.events.size(), 1);
    QCOMPARE(clicks.events.first().type, MonitoredEvent::Type::leftMouseDown);
    QCOMPARE(scrolls.events.first().type, MonitoredEvent::Type::scrollWheel);
    m_monitors->removeMonitor(*clickToken);
    m_monitors->removeMonitor(*scrollToken);
}

void TestX11EventMonitors::monitorsSeeOnlyTheirMask()
{
    Recorder keysAndClicks;
    Recorder all;
    const auto first =
        m_monitors->addGlobalMonitorForEvents(EventMask::keyUp | EventMask::leftMouseDown, keysAndClicks.handler());
    const auto second = m_monitors->addGlobalMonitorForEvents(
        EventMask::keyDown | EventMask::keyUp | EventMask::leftMouseDown | EventMask::scrollWheel, all.handler());
    QVERIFY(first && second && *first != *second);

    m_input.chord({keyA});
    m_input.click(4);
    m_input.click(1);
    QTRY_COMPARE_WITH_TIMEOUT(all.events.size(), 4, timeout);
    QCOMPARE(keysAndClicks.events.size(), 2);
    QCOMPARE(keysAndClicks.events.at(0).type, MonitoredEvent::Type::keyUp);
    QCOMPARE(keysAndClicks.events.at(1).type, MonitoredEvent::Type::leftMouseDown);
    m_monitors->removeMonitor(*first);
    m_monitors->removeMonitor(*second);
}

void TestX11EventMonitors::removedMonitorHearsNothing()
{
    Recorder removed;
    Recorder witness;
    std::optional<EventMonitors::MonitorToken> token;
    // Removing itself from inside its handler must be safe.
    token = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, [&](const MonitoredEvent& event) {
        removed.events.append(event);
        m_monitors->removeMonitor(*token);
    });
    const auto witnessToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, witness.handler());
    QVERIFY(token && witnessToken);

    m_input.chord({keyA});
    m_input.chord({keyA});
    QTRY_COMPARE_WITH_TIMEOUT(witness.events.size(), 2, timeout);
    QCOMPARE(removed.events.size(), 1);
    m_monitors->removeMonitor(*token); // already gone: ignored
    m_monitors->removeMonitor(*witnessToken);
}

void TestX11EventMonitors::ownWindowsAreNotReported()
{
    Recorder keys;
    Recorder clicks;
    const auto keyToken = m_monitors->addGlobalMonitorForEvents(EventMask::keyDown, keys.handler());
    const auto clickToken = m_monitors->addGlobalMonitorForEvents(EventMask::leftMouseDown, clicks.handler());
    QVERIFY(keyToken && clickToken);

    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    window.raise();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, timeout));
    QTRY_COMPARE_WITH_TIMEOUT(m_input.inputFocus(), static_cast<unsigned long>(window.winId()), timeout);
    m_input.movePointer(250, 200);
    m_input.chord({keyA});
    m_input.click(1);
    // The check looks at the focus and the pointer when the events are read: read them before the window goes.
    m_monitors->processPendingEvents();

    // Then the same outside our window: only these arrive.
    window.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), timeout);
    m_input.movePointer(1500, 900);
    m_input.chord({keyReturn});
    m_input.click(1);
    QTRY_COMPARE_WITH_TIMEOUT(clicks.events.size(), 1, timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!keys.events.isEmpty(), timeout);
    QStringList codes;
    for (const MonitoredEvent& event : std::as_const(keys.events))
        codes << QString::number(event.keyCode);
    QVERIFY2(keys.events.size() == 1, qPrintable(codes.join(u',')));
    QCOMPARE(keys.events.first().keyCode, 36);
    m_monitors->removeMonitor(*keyToken);
    m_monitors->removeMonitor(*clickToken);
}

QTEST_MAIN(TestX11EventMonitors)
#include "tst_X11EventMonitors.moc"
