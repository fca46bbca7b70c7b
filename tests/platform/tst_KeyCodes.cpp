#include "platform/KeyCodes.h"

#include <QTest>

using namespace KeyCodes;

class TestKeyCodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modifierFlagsToCarbonMask_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<int>("carbon");
        QTest::newRow("none") << quint64(0) << 0;
        QTest::newRow("Command") << quint64(0x100000) << 256;
        QTest::newRow("Shift") << quint64(0x20000) << 512;
        QTest::newRow("Option") << quint64(0x80000) << 2048;
        QTest::newRow("Control") << quint64(0x40000) << 4096;
        QTest::newRow("Command+Option (default hotkey)") << quint64(0x180000) << 2304;
        QTest::newRow("Command+Shift") << quint64(0x120000) << 768;
        QTest::newRow("all four") << quint64(0x1E0000) << 6912;
        // Caps Lock 0x10000, Function 0x800000, Numeric Pad 0x200000, device bits: dropped.
        QTest::newRow("other flags dropped") << quint64(0x10000 | 0x800000 | 0x200000 | 0x100 | 0x80000) << 2048;
    }

    void modifierFlagsToCarbonMask()
    {
        QFETCH(quint64, flags);
        QFETCH(int, carbon);
        QCOMPARE(carbonModifiers(flags), carbon);
    }

    void carbonMaskAndQtModifiers_data()
    {
        QTest::addColumn<int>("carbon");
        QTest::addColumn<Qt::KeyboardModifiers>("qt");
        QTest::newRow("Command is Ctrl") << 256 << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Option is Alt") << 2048 << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Control is Meta") << 4096 << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Shift is Shift") << 512 << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("default") << 2304 << (Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("none") << 0 << Qt::KeyboardModifiers();
    }

    void carbonMaskAndQtModifiers()
    {
        QFETCH(int, carbon);
        QFETCH(Qt::KeyboardModifiers, qt);
        QCOMPARE(qtModifiers(carbon), qt);
        QCOMPARE(carbonModifiers(qt), carbon);
        QCOMPARE(carbonModifiers(modifierFlags(carbon)), carbon);
    }

    void keypadAndGroupSwitchAreNotHotkeyModifiers()
    {
        QCOMPARE(carbonModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier | Qt::ShiftModifier), 512);
    }

    void keyCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << 36 << int(Qt::Key_Return);
        QTest::newRow("Tab") << 48 << int(Qt::Key_Tab);
        QTest::newRow("Space") << 49 << int(Qt::Key_Space);
        QTest::newRow("Delete is Backspace") << 51 << int(Qt::Key_Backspace);
        QTest::newRow("Escape") << 53 << int(Qt::Key_Escape);
        QTest::newRow("forward delete") << 117 << int(Qt::Key_Delete);
        QTest::newRow("left") << 123 << int(Qt::Key_Left);
        QTest::newRow("right") << 124 << int(Qt::Key_Right);
        QTest::newRow("down") << 125 << int(Qt::Key_Down);
        QTest::newRow("up") << 126 << int(Qt::Key_Up);
        QTest::newRow("A") << 0 << int(Qt::Key_A);
        QTest::newRow("S") << 1 << int(Qt::Key_S);
        QTest::newRow("Z") << 6 << int(Qt::Key_Z);
        QTest::newRow("V") << 9 << int(Qt::Key_V);
        QTest::newRow("1") << 18 << int(Qt::Key_1);
        QTest::newRow("0") << 29 << int(Qt::Key_0);
        QTest::newRow("grave") << 50 << int(Qt::Key_QuoteLeft);
        QTest::newRow("F1") << 122 << int(Qt::Key_F1);
        QTest::newRow("F12") << 111 << int(Qt::Key_F12);
    }

    void keyCodes()
    {
        QFETCH(int, code);
        QFETCH(int, key);
        QCOMPARE(qtKey(code), std::optional<Qt::Key>(static_cast<Qt::Key>(key)));
        QCOMPARE(carbonKeyCode(key), std::optional<int>(code));
    }

    void everyKnownCodeRoundTrips()
    {
        int known = 0;
        for (int code = 0; code < 128; ++code) {
            const std::optional<Qt::Key> key = qtKey(code);
            if (!key)
                continue;
            ++known;
            QCOMPARE(carbonKeyCode(*key), std::optional<int>(code));
        }
        // Letters, digits, punctuation, editing and navigation keys, F1-F20.
        QVERIFY(known >= 26 + 10 + 11 + 14 + 20);
    }

    void outsideTheTable()
    {
        QCOMPARE(qtKey(76), std::nullopt); // keypad Enter
        QCOMPARE(qtKey(-1), std::nullopt);
        QCOMPARE(carbonKeyCode(Qt::Key_VolumeUp), std::nullopt);
        QCOMPARE(carbonKeyCode(Qt::Key_Control), std::nullopt);
        QCOMPARE(carbonKeyCode('a'), std::optional<int>(0));
        QCOMPARE(carbonKeyCode(Qt::Key_Backtab), std::optional<int>(48));
    }
};

QTEST_GUILESS_MAIN(TestKeyCodes)
#include "tst_KeyCodes.moc"
