#include "platform/Platform.h"
#include "platform/memory/MemoryHotkeyFacility.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "signals/GlobalHotkeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(HotkeyBinding)
Q_DECLARE_METATYPE(std::optional<HotkeyBinding>)

namespace {

const QString name = QStringLiteral("showFloatingPromptPanel");

QString storedKey()
{
    return GlobalHotkeys::userDefaultsKey(name);
}

} // namespace

// The binding of the prompt-panel hotkey: its stored form, clearing, the action on release, and the
// printable description, on the in-memory user defaults and grab.
class TestGlobalHotkeys : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<MemoryUserDefaults> m_userDefaults;
    std::shared_ptr<MemoryHotkeyFacility> m_facility;

private Q_SLOTS:
    void init()
    {
        m_userDefaults = std::make_shared<MemoryUserDefaults>();
        m_facility = std::make_shared<MemoryHotkeyFacility>();
        PlatformServices services;
        services.userDefaults = m_userDefaults;
        services.hotkeys = m_facility;
        Platform::install(services);
    }

    void firstStartStoresTheDefaultAsAJsonString()
    {
        QCOMPARE(HotkeyName::showFloatingPromptPanel(), name);
        const QVariant stored = m_userDefaults->object(storedKey());
        QCOMPARE(stored.typeId(), QMetaType::QString);
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
        QVERIFY(document.isObject());
        const QJsonObject expected{{QStringLiteral("carbonKeyCode"), 36}, {QStringLiteral("carbonModifiers"), 2304}};
        QCOMPARE(document.object(), expected);
        QCOMPARE(GlobalHotkeys::shared().binding(name), std::optional<HotkeyBinding>(HotkeyBinding{36, 2304}));
    }

    void registrationKeepsTheUsersBinding()
    {
        m_userDefaults->setString(storedKey(), QStringLiteral(R"({"carbonModifiers":2048,"carbonKeyCode":49})"));
        GlobalHotkeys hotkeys;
        hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        QCOMPARE(hotkeys.binding(name), std::optional<HotkeyBinding>(HotkeyBinding{49, 2048}));
    }

    void clearedBindingIsStoredFalseAndStaysClearedAtTheNextStart()
    {
        {
            GlobalHotkeys hotkeys;
            hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
            QSignalSpy changed(&hotkeys, &GlobalHotkeys::bindingChanged);
            hotkeys.setBinding(name, std::nullopt); // the recorder's clear
            QCOMPARE(changed.count(), 1);
            QCOMPARE(m_userDefaults->object(storedKey()), QVariant(false));
            QCOMPARE(hotkeys.binding(name), std::nullopt);
            QCOMPARE(hotkeys.description(name), QString());
        }
        GlobalHotkeys nextStart;
        nextStart.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        QCOMPARE(m_userDefaults->object(storedKey()), QVariant(false));
        QCOMPARE(nextStart.binding(name), std::nullopt);
    }

    void clearingANameWithoutDefaultRemovesItsKey()
    {
        GlobalHotkeys hotkeys;
        const QString other = QStringLiteral("someOtherHotkey");
        hotkeys.registerName(other, std::nullopt);
        QVERIFY(!m_userDefaults->object(GlobalHotkeys::userDefaultsKey(other)).isValid());
        hotkeys.setBinding(other, HotkeyBinding{0, 256});
        QVERIFY(m_userDefaults->object(GlobalHotkeys::userDefaultsKey(other)).isValid());
        hotkeys.clearBinding(other);
        QVERIFY(!m_userDefaults->object(GlobalHotkeys::userDefaultsKey(other)).isValid());
    }

    void onboardingPresetsAreStoredAsCarbonMasks_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<int>("carbonModifiers");
        QTest::newRow("Command+Option+Space") << 49 << quint64(0x180000) << 2304;
        QTest::newRow("Command+Shift+Space") << 49 << quint64(0x120000) << 768;
        QTest::newRow("Option+Space") << 49 << quint64(0x80000) << 2048;
    }

    void onboardingPresetsAreStoredAsCarbonMasks()
    {
        QFETCH(int, keyCode);
        QFETCH(quint64, flags);
        QFETCH(int, carbonModifiers);
        GlobalHotkeys hotkeys;
        hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        hotkeys.setBinding(name, keyCode, flags);
        const QJsonObject stored =
            QJsonDocument::fromJson(m_userDefaults->object(storedKey()).toString().toUtf8()).object();
        QCOMPARE(stored.value(QStringLiteral("carbonKeyCode")).toInt(), keyCode);
        QCOMPARE(stored.value(QStringLiteral("carbonModifiers")).toInt(), carbonModifiers);
    }

    void storedForms_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<HotkeyBinding>>("binding");
        QTest::newRow("members in either order")
            << QVariant(QStringLiteral(R"({"carbonModifiers":768,"carbonKeyCode":49})"))
            << std::optional<HotkeyBinding>(HotkeyBinding{49, 768});
        QTest::newRow("false: cleared") << QVariant(false) << std::optional<HotkeyBinding>();
        QTest::newRow("true") << QVariant(true) << std::optional<HotkeyBinding>();
        QTest::newRow("a member missing")
            << QVariant(QStringLiteral(R"({"carbonKeyCode":36})")) << std::optional<HotkeyBinding>();
        QTest::newRow("not an integer") << QVariant(QStringLiteral(R"({"carbonKeyCode":36.5,"carbonModifiers":256})"))
                                        << std::optional<HotkeyBinding>();
        QTest::newRow("member as text") << QVariant(QStringLiteral(R"({"carbonKeyCode":"36","carbonModifiers":256})"))
                                        << std::optional<HotkeyBinding>();
        QTest::newRow("garbage text") << QVariant(QStringLiteral("⌥⌘↩")) << std::optional<HotkeyBinding>();
        QTest::newRow("a number") << QVariant(36.0) << std::optional<HotkeyBinding>();
    }

    void storedForms()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<HotkeyBinding>, binding);
        m_userDefaults->setRawObject(storedKey(), stored);
        GlobalHotkeys hotkeys;
        hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        QCOMPARE(hotkeys.binding(name), binding);
        // What the user stored is never replaced by the default.
        QCOMPARE(m_userDefaults->object(storedKey()), stored);
    }

    void actionRunsOnReleaseOfTheCurrentBinding()
    {
        GlobalHotkeys hotkeys;
        hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        int runs = 0;
        hotkeys.onKeyUp(name, [&runs] { ++runs; });
        QVERIFY(m_facility->release(36, 2304));
        QCOMPARE(runs, 1);

        // A new binding applies at once; the old combination no longer reaches the action.
        hotkeys.setBinding(name, 49, 0x120000);
        QVERIFY(!m_facility->release(36, 2304));
        QVERIFY(m_facility->release(49, 768));
        QCOMPARE(runs, 2);

        hotkeys.clearBinding(name);
        QVERIFY(m_facility->grabs().isEmpty());
        QVERIFY(!m_facility->release(49, 768));
        QCOMPARE(runs, 2);
    }

    void combinationTakenByAnotherClientIsNotGrabbed()
    {
        m_facility->setTakenByAnotherClient(36, 2304);
        GlobalHotkeys hotkeys;
        hotkeys.registerName(name, HotkeyName::showFloatingPromptPanelDefault());
        int runs = 0;
        hotkeys.onKeyUp(name, [&runs] { ++runs; });
        QVERIFY(m_facility->grabs().isEmpty());
        // The binding is still the user's; choosing a free one grabs it.
        QCOMPARE(hotkeys.binding(name), std::optional<HotkeyBinding>(HotkeyBinding{36, 2304}));
        hotkeys.setBinding(name, 49, 0x80000);
        QVERIFY(m_facility->release(49, 2048));
        QCOMPARE(runs, 1);
    }

    void descriptionUsesTheDesktopsNames_data()
    {
        QTest::addColumn<HotkeyBinding>("binding");
        QTest::addColumn<QString>("description");
        QTest::newRow("default") << HotkeyBinding{36, 2304} << "Ctrl+Alt+Return";
        QTest::newRow("Command+Shift+Space") << HotkeyBinding{49, 768} << "Ctrl+Shift+Space";
        QTest::newRow("Option+Space") << HotkeyBinding{49, 2048} << "Alt+Space";
        QTest::newRow("Control+Tab") << HotkeyBinding{48, 4096} << "Meta+Tab";
        QTest::newRow("key outside the table") << HotkeyBinding{76, 256} << "";
    }

    void descriptionUsesTheDesktopsNames()
    {
        QFETCH(HotkeyBinding, binding);
        QFETCH(QString, description);
        QCOMPARE(binding.description(), description);
    }

    void recorderSequencesConvert_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<std::optional<HotkeyBinding>>("binding");
        QTest::newRow("Ctrl+Alt+Return") << QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Return)
                                         << std::optional<HotkeyBinding>(HotkeyBinding{36, 2304});
        QTest::newRow("Meta+Shift+K") << QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_K)
                                      << std::optional<HotkeyBinding>(HotkeyBinding{40, 4608});
        QTest::newRow("empty") << QKeySequence() << std::optional<HotkeyBinding>();
        QTest::newRow("media key") << QKeySequence(Qt::Key_VolumeUp) << std::optional<HotkeyBinding>();
    }

    void recorderSequencesConvert()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(std::optional<HotkeyBinding>, binding);
        QCOMPARE(HotkeyBinding::fromKeySequence(sequence), binding);
        if (binding)
            QCOMPARE(binding->keySequence(), sequence);
    }
};

QTEST_MAIN(TestGlobalHotkeys)
#include "tst_GlobalHotkeys.moc"
