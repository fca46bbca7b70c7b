#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryHotkeyFacility.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "signals/GlobalHotkeys.h"
#include "ui/HotkeyRecorder.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

const HotkeyBinding defaultBinding{KeyCodes::returnKey,
                                   KeyCodes::CarbonModifier::command | KeyCodes::CarbonModifier::option};

} // namespace

class TestHotkeyRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheCurrentBinding();
    void recordsTheFirstCombination_data();
    void recordsTheFirstCombination();
    void clearStoresFalseAndReleasesTheGrab();
    void followsChangesMadeElsewhere();

private:
    static void type(HotkeyRecorder& recorder, Qt::Key key, Qt::KeyboardModifiers modifiers);
    std::unique_ptr<HotkeyRecorder> makeRecorder();
    std::shared_ptr<MemoryUserDefaults> m_defaults;
    std::shared_ptr<MemoryHotkeyFacility> m_facility;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    const QString m_name = QStringLiteral("showFloatingPromptPanel");
};

void TestHotkeyRecorder::type(HotkeyRecorder& recorder, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    recorder.show();
    recorder.activateWindow();
    recorder.editor()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&recorder));
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Wired as its owners wire it: reads and writes go to GlobalHotkeys, changes made elsewhere come back.
std::unique_ptr<HotkeyRecorder> TestHotkeyRecorder::makeRecorder()
{
    GlobalHotkeys* hotkeys = m_hotkeys.get();
    const QString name = m_name;
    auto recorder = std::make_unique<HotkeyRecorder>(
        [hotkeys, name] { return hotkeys->binding(name); },
        [hotkeys, name](const std::optional<HotkeyBinding>& binding) { hotkeys->setBinding(name, binding); });
    QObject::connect(hotkeys,
                     &GlobalHotkeys::bindingChanged,
                     recorder.get(),
                     [recorder = recorder.get(), name](const QString& changed) {
                         if (changed == name)
                             recorder->refresh();
                     });
    return recorder;
}

void TestHotkeyRecorder::init()
{
    m_defaults = std::make_shared<MemoryUserDefaults>();
    m_facility = std::make_shared<MemoryHotkeyFacility>();
    PlatformServices services;
    services.userDefaults = m_defaults;
    services.hotkeys = m_facility;
    Platform::install(services);
    m_hotkeys = std::make_unique<GlobalHotkeys>();
    m_hotkeys->registerName(m_name, defaultBinding);
    m_hotkeys->onKeyUp(m_name, [] {});
}

void TestHotkeyRecorder::cleanup()
{
    m_hotkeys.reset();
    Platform::install({});
}

void TestHotkeyRecorder::showsTheCurrentBinding()
{
    const auto owned = makeRecorder();
    HotkeyRecorder& recorder = *owned;
    QCOMPARE(recorder.editor()->keySequence(), defaultBinding.keySequence());
    QVERIFY(!recorder.editor()->keySequence().isEmpty());
    QVERIFY(recorder.clearButton()->isEnabled());
}

void TestHotkeyRecorder::recordsTheFirstCombination_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<HotkeyBinding>("binding");

    const int command = KeyCodes::CarbonModifier::command;
    const int option = KeyCodes::CarbonModifier::option;
    const int control = KeyCodes::CarbonModifier::control;
    const int shift = KeyCodes::CarbonModifier::shift;
    QTest::newRow("Ctrl+Alt+K") << int(Qt::Key_K) << (Qt::ControlModifier | Qt::AltModifier) << true
                                << HotkeyBinding{40, command | option};
    QTest::newRow("Super+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::MetaModifier) << true
                                 << HotkeyBinding{49, control};
    QTest::newRow("Ctrl+Shift+P") << int(Qt::Key_P) << (Qt::ControlModifier | Qt::ShiftModifier) << true
                                  << HotkeyBinding{35, command | shift};
    QTest::newRow("F5 alone") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << true << HotkeyBinding{96, 0};
    QTest::newRow("a plain letter would eat typing")
        << int(Qt::Key_K) << Qt::KeyboardModifiers() << false << defaultBinding;
    QTest::newRow("Shift is not enough") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                         << defaultBinding;
    QTest::newRow("key outside the table")
        << int(Qt::Key_Launch0) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << defaultBinding;
}

void TestHotkeyRecorder::recordsTheFirstCombination()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, accepted);
    QFETCH(HotkeyBinding, binding);

    const auto owned = makeRecorder();
    HotkeyRecorder& recorder = *owned;
    QSignalSpy changed(&recorder, &HotkeyRecorder::bindingChanged);
    QSignalSpy refused(&recorder, &HotkeyRecorder::recordingRefused);
    type(recorder, Qt::Key(key), modifiers);

    QTRY_COMPARE(changed.size() + refused.size(), 1);
    QCOMPARE(changed.size(), accepted ? 1 : 0);
    QCOMPARE(m_hotkeys->binding(m_name), std::optional<HotkeyBinding>(binding));
    // Stored in the stored form, grabbed at once, and shown.
    QCOMPARE(m_defaults->object(GlobalHotkeys::userDefaultsKey(m_name)).toString(), binding.toJson());
    QVERIFY(m_facility->grabs().values().contains(std::make_pair(binding.carbonKeyCode, binding.carbonModifiers)));
    QCOMPARE(recorder.editor()->keySequence(), binding.keySequence());
}

void TestHotkeyRecorder::clearStoresFalseAndReleasesTheGrab()
{
    const auto owned = makeRecorder();
    HotkeyRecorder& recorder = *owned;
    QVERIFY(!m_facility->grabs().isEmpty());
    recorder.clearButton()->click();
    QVERIFY(!m_hotkeys->binding(m_name));
    const QVariant stored = m_defaults->object(GlobalHotkeys::userDefaultsKey(m_name));
    QCOMPARE(stored.typeId(), QMetaType::Bool);
    QCOMPARE(stored.toBool(), false);
    QVERIFY(m_facility->grabs().isEmpty());
    QVERIFY(recorder.editor()->keySequence().isEmpty());
    QVERIFY(!recorder.clearButton()->isEnabled());
    // And a new recording works after a clear.
    type(recorder, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(m_hotkeys->binding(m_name));
    QCOMPARE(m_hotkeys->binding(m_name)->carbonKeyCode, 38);
}

void TestHotkeyRecorder::followsChangesMadeElsewhere()
{
    // The onboarding page sets the binding while the Settings window shows the recorder.
    const auto owned = makeRecorder();
    HotkeyRecorder& recorder = *owned;
    m_hotkeys->setBinding(m_name, KeyCodes::space, KeyCodes::ModifierFlag::option);
    QCOMPARE(recorder.editor()->keySequence(),
             (HotkeyBinding{KeyCodes::space, KeyCodes::CarbonModifier::option}.keySequence()));
}

QTEST_MAIN(TestHotkeyRecorder)
#include "tst_HotkeyRecorder.moc"
