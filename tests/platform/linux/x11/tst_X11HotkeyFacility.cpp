#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11HotkeyFacility.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "signals/GlobalHotkeys.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/XRoundTrip.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
constexpr int keyReturn = 36;
constexpr int keyControl = 37;
constexpr int keyAlt = 64;
constexpr int keySuper = 133;
constexpr int keyShift = 50;
constexpr int keyCapsLock = 66;
constexpr int keyNumLock = 77;
constexpr int keyY = 29; // "y" on us, "z" on de
constexpr int keyZ = 52; // "z" on us, "y" on de
constexpr int commandOption = KeyCodes::CarbonModifier::command | KeyCodes::CarbonModifier::option;
constexpr unsigned x11ControlAlt = 4 | 8;

} // namespace

class TestX11HotkeyFacility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void firesOnReleaseWhateverTheLocks_data();
    void firesOnReleaseWhateverTheLocks();
    void heldKeyFiresOnce();
    void modifiersReleasedFirstStillFire();
    void otherModifiersDoNotFire();
    void takenCombinationIsReported();
    void unregisterFreesTheCombination();
    void rebindingMovesTheGrab();
    void keyFollowsTheLayout();
    void layoutChangeMovesTheGrab();
    void xdotoolPress();
    void bindingLogicDrivesTheGrab();
    void grabbedKeyIsTakenWhateverTheLocksUntilLetGo();

private:
    void press(std::initializer_list<int> keys);
    std::unique_ptr<X11HotkeyFacility> m_facility;
    DesktopDriver m_input;
};

void TestX11HotkeyFacility::initTestCase()
{
    QVERIFY(m_input.isValid());
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
    m_facility = std::make_unique<X11HotkeyFacility>();
    QVERIFY(m_facility->isValid());
}

void TestX11HotkeyFacility::cleanup()
{
    for (const int id : {1, 2, 3})
        m_facility->unregisterHotkey(id);
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
}

void TestX11HotkeyFacility::press(std::initializer_list<int> keys)
{
    m_input.chord(keys);
}

void TestX11HotkeyFacility::firesOnReleaseWhateverTheLocks_data()
{
    QTest::addColumn<QList<int>>("locks");
    QTest::newRow("no lock") << QList<int>{};
    QTest::newRow("CapsLock") << QList<int>{keyCapsLock};
    QTest::newRow("NumLock") << QList<int>{keyNumLock};
    QTest::newRow("both") << QList<int>{keyCapsLock, keyNumLock};
}

void TestX11HotkeyFacility::firesOnReleaseWhateverTheLocks()
{
    QFETCH(QList<int>, locks);
    for (const int lock : locks)
        m_input.chord({lock});
    const auto unlock = qScopeGuard([&] {
        for (const int lock : locks)
            m_input.chord({lock});
    });

    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);

    m_input.key(keyControl, true);
    m_input.key(keyAlt, true);
    m_input.key(keyReturn, true);
    // Nothing on the way down; the grab must still have taken the press (no release without it).
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(released.size(), 0);
    // Down as long as the grab holds the keyboard: our windows' focus loss then is no leaving of them.
    QTRY_VERIFY_WITH_TIMEOUT(m_facility->isHotkeyDown(), timeout);
    m_input.key(keyReturn, false);
    m_input.key(keyAlt, false);
    m_input.key(keyControl, false);
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    QCOMPARE(released.first().first().toInt(), 1);
    QVERIFY(!m_facility->isHotkeyDown());
}

void TestX11HotkeyFacility::heldKeyFiresOnce()
{
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    m_input.key(keyControl, true);
    m_input.key(keyAlt, true);
    for (int i = 0; i < 5; ++i) // what auto-repeat sends while the key is held
        m_input.key(keyReturn, true);
    m_input.key(keyReturn, false);
    m_input.key(keyAlt, false);
    m_input.key(keyControl, false);
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    // A second full press fires again: the repeats left no stale state.
    press({keyControl, keyAlt, keyReturn});
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 2, timeout);
}

void TestX11HotkeyFacility::modifiersReleasedFirstStillFire()
{
    QVERIFY(m_facility->registerHotkey(2, KeyCodes::returnKey, commandOption));
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    m_input.key(keyControl, true);
    m_input.key(keyAlt, true);
    m_input.key(keyReturn, true);
    m_input.key(keyControl, false);
    m_input.key(keyAlt, false);
    m_input.key(keyReturn, false);
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    QCOMPARE(released.first().first().toInt(), 2);
}

void TestX11HotkeyFacility::otherModifiersDoNotFire()
{
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    // Control (Super) + Command + Option + Shift, each a different combination from Ctrl+Alt+Return.
    QVERIFY(m_facility->registerHotkey(2, KeyCodes::returnKey, KeyCodes::CarbonModifier::control));
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    press({keyControl, keyReturn});
    press({keyShift, keyControl, keyAlt, keyReturn});
    press({keySuper, keyReturn});
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    QCOMPARE(released.first().first().toInt(), 2);
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(released.size(), 1);
}

void TestX11HotkeyFacility::takenCombinationIsReported()
{
    DesktopDriver other;
    QVERIFY(other.grabKey(keyReturn, x11ControlAlt));
    QTest::ignoreMessage(QtWarningMsg, "Global hotkey Ctrl+Alt+Return is taken by another application");
    QVERIFY(!m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    // Reported once only, also when asked again.
    QVERIFY(!m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    // Another combination is free.
    QVERIFY(m_facility->registerHotkey(2, KeyCodes::returnKey, KeyCodes::CarbonModifier::command));
}

void TestX11HotkeyFacility::unregisterFreesTheCombination()
{
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    DesktopDriver other;
    QVERIFY(!other.grabKey(keyReturn, x11ControlAlt));
    m_facility->unregisterHotkey(1);
    QVERIFY(other.grabKey(keyReturn, x11ControlAlt));
}

void TestX11HotkeyFacility::rebindingMovesTheGrab()
{
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, KeyCodes::CarbonModifier::command));
    press({keyControl, keyAlt, keyReturn});
    press({keyControl, keyReturn});
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    DesktopDriver other;
    QVERIFY(other.grabKey(keyReturn, x11ControlAlt)); // the old combination is free again
}

void TestX11HotkeyFacility::keyFollowsTheLayout()
{
    // Carbon's Z (6) is the key that types z: on a German keyboard that is the key at the US "y" place.
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_facility->grabFor(6, commandOption) && m_facility->grabFor(6, commandOption)->keycode == keyY, timeout);
    QVERIFY(m_facility->registerHotkey(3, 6, commandOption));
    press({keyControl, keyAlt, keyZ});
    press({keyControl, keyAlt, keyY});
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(released.size(), 1);
}

void TestX11HotkeyFacility::layoutChangeMovesTheGrab()
{
    QVERIFY(m_facility->registerHotkey(3, 6, commandOption)); // Z, on the us layout at keyZ
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    // The grab follows the key labelled Z to its German place.
    DesktopDriver other;
    QTRY_VERIFY_WITH_TIMEOUT(other.grabKey(keyZ, x11ControlAlt), timeout);
    press({keyControl, keyAlt, keyY});
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
}

void TestX11HotkeyFacility::xdotoolPress()
{
    QVERIFY(m_facility->registerHotkey(1, KeyCodes::returnKey, commandOption));
    QSignalSpy released(m_facility.get(), &HotkeyFacility::hotkeyReleased);
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Return")}));
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, timeout);
}

void TestX11HotkeyFacility::bindingLogicDrivesTheGrab()
{
    // The name with its stored binding, the action on release, and a rebinding: through the real grab.
    auto facility = std::make_shared<X11HotkeyFacility>();
    PlatformServices services;
    services.userDefaults = std::make_shared<MemoryUserDefaults>();
    services.hotkeys = facility;
    Platform::install(services);
    const auto uninstall = qScopeGuard([] { Platform::install({}); });
    GlobalHotkeys hotkeys;
    const QString name = HotkeyName::showFloatingPromptPanel();
    hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
    int fired = 0;
    hotkeys.onKeyUp(name, [&fired] { ++fired; });

    const auto xdotool = [](const char* keys) {
        return DesktopDriver::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    };
    QVERIFY(xdotool("ctrl+alt+Return"));
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, timeout);

    hotkeys.setBinding(name, KeyCodes::space, KeyCodes::ModifierFlag::command | KeyCodes::ModifierFlag::shift);
    QVERIFY(xdotool("ctrl+alt+Return"));
    QVERIFY(xdotool("ctrl+shift+space"));
    QTRY_COMPARE_WITH_TIMEOUT(fired, 2, timeout);
    QVERIFY(Barrier::xRoundTrip());
    QCOMPARE(fired, 2);
}

void TestX11HotkeyFacility::grabbedKeyIsTakenWhateverTheLocksUntilLetGo()
{
    constexpr int keyTab = 23;
    constexpr unsigned lock = 2;
    constexpr unsigned numLock = 16;
    QVERIFY(m_facility->grabKey(KeyCodes::tab));
    // Another application cannot have the plain key, whatever the lock keys, while we hold it; with a
    // modifier it is not ours.
    for (const unsigned locks : {0u, lock, numLock, lock | numLock}) {
        DesktopDriver other;
        QVERIFY2(!other.grabKey(keyTab, locks), qPrintable(QString::number(locks)));
    }
    DesktopDriver withControl;
    QVERIFY(withControl.grabKey(keyTab, 4));

    m_facility->ungrabKey(KeyCodes::tab);
    DesktopDriver after;
    QVERIFY(after.grabKey(keyTab, 0));
    QVERIFY(after.grabKey(keyTab, lock | numLock));
}

QTEST_MAIN(TestX11HotkeyFacility)
#include "tst_X11HotkeyFacility.moc"
