// The hub on the in-memory platform: the hotkey, the prompt panel's show, close and resize, application
// switches, the global input and the caret reports that drive the two overlays, and teardown.

#include "accessibility/AXTextObserver.h"
#include "app/AppDelegate.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderView.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/KeyCodes.h"
#include "platform/memory/MemoryEventMonitors.h"
#include "prompt/views/FloatingPanel.h"
#include "settings/Defaults.h"
#include "signals/AppState.h"
#include "signals/GlobalHotkeys.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PendingScripts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

constexpr int promptHotkeyCode = KeyCodes::returnKey;
constexpr int promptHotkeyModifiers = KeyCodes::CarbonModifier::command | KeyCodes::CarbonModifier::option;

// Records which monitors went away, and how often.
class CountingEventMonitors : public MemoryEventMonitors
{
public:
    void removeMonitor(MonitorToken token) override
    {
        removed.append(token);
        MemoryEventMonitors::removeMonitor(token);
    }
    QList<MonitorToken> removed;
};

// A key typed in the editor's window.
MonitoredEvent key(MonitoredEvent::Type type, int keyCode, QString text = {}, quint64 flags = 0)
{
    MonitoredEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.charactersIgnoringModifiers = std::move(text);
    event.modifierFlags = flags;
    event.windowNumber = 1;
    event.windowProcessIdentifier = MemoryDesktop::editorPid;
    return event;
}
MonitoredEvent keyDown(int keyCode, QString text = {}, quint64 flags = 0)
{
    return key(MonitoredEvent::Type::keyDown, keyCode, std::move(text), flags);
}
MonitoredEvent keyUp(int keyCode, QString text = {}, quint64 flags = 0)
{
    return key(MonitoredEvent::Type::keyUp, keyCode, std::move(text), flags);
}
MonitoredEvent mouse(MonitoredEvent::Type type)
{
    MonitoredEvent event;
    event.type = type;
    return event;
}

constexpr int letterA = 0;
constexpr int letterS = 1;
constexpr int letterC = 8;
constexpr int letterF = 3;
constexpr int commandKey = 55;
constexpr int optionKey = 58;
constexpr int controlKey = 59;
constexpr int capsLockKey = 57;

MonitoredEvent inProcess(MonitoredEvent event, qint32 process)
{
    event.windowProcessIdentifier = process;
    return event;
}

QString stateName(const AppState& state)
{
    return toString(state.activationState());
}

// Counts the notifications of one name with their user info.
class Received
{
public:
    explicit Received(const QString& name)
        : m_subscription(NotificationCenter::defaultCenter().observe(name, [this](const QVariantHash& userInfo) {
            infos.append(userInfo);
        }))
    { }
    QList<QVariantHash> infos;

private:
    NotificationSubscription m_subscription;
};

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::shared_ptr<CountingEventMonitors> m_monitors;
    std::unique_ptr<AppDelegate> m_hub;
    AXUIElement m_reminderWindow;
    AXUIElement m_autocompleteWindow;

    bool reminderShown() const { return m_hub->shortcutReminderWindowController()->window()->isVisible(); }
    bool autocompleteShown() const { return m_hub->autocompleteWindowController()->window()->isVisible(); }

    void caretAt(double x, double y, const AXUIElement& element)
    {
        NotificationCenter::defaultCenter().post(NotificationName::cursorLocationUpdated(),
                                                 {{QStringLiteral("cursorX"), x},
                                                  {QStringLiteral("cursorY"), y},
                                                  {QStringLiteral("focusChanged"), false},
                                                  {QStringLiteral("focusedElement"), QVariant::fromValue(element)}});
    }
    void caretAt(double x, double y) { caretAt(x, y, m_desktop->field); }
    void caretOnLine(double x, double y, double lineHeight)
    {
        NotificationCenter::defaultCenter().post(
            NotificationName::cursorLocationUpdated(),
            {{QStringLiteral("cursorX"), x},
             {QStringLiteral("cursorY"), y},
             {QStringLiteral("cursorHeight"), lineHeight},
             {QStringLiteral("focusChanged"), false},
             {QStringLiteral("focusedElement"), QVariant::fromValue(m_desktop->field)}});
    }

    void focusMovesTo(const AXUIElement& element)
    {
        NotificationCenter::defaultCenter().post(NotificationName::focusedElementChanged(),
                                                 {{QStringLiteral("focusedElement"), QVariant::fromValue(element)}});
    }

    // One key typed as a person types it in the editor: the editor shows the character, and tells its
    // caret, before the key is up.
    void typeInEditor(const QString& character, int caretX)
    {
        m_monitors->send(keyDown(letterA, character));
        m_desktop->typeInField(m_desktop->fieldText() + character);
        caretAt(caretX, 80);
        m_monitors->send(keyUp(letterA, character));
    }

    // The suggestion for the field's text is at the caret, and a plain Tab would take it.
    bool suggestionOnShow(const QString& suggestion) const
    {
        return m_hub->autocompleteViewModel()->autocompleteResponse() == suggestion
            && m_hub->autocompleteViewModel()->suggestionOnShow() && autocompleteShown();
    }

    // A suggestion on show for "Hel" + "lo", from OpenAI's stand-in.
    void showSuggestion(OpenAIStandIn& server)
    {
        QVERIFY(server.start());
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content("lo"), OpenAIStreamChunks::done}, 5));
        m_desktop->typeInField(QStringLiteral("He"));
        typeInEditor(QStringLiteral("l"), 100);
        QTRY_VERIFY(suggestionOnShow(QStringLiteral("lo")));
    }

    // The positions set on this process's overlay window with the identifier.
    QList<QPointF> positionsOf(const AXUIElement& window) const
    {
        QList<QPointF> points;
        for (const MemoryAccessibility::Set& set : m_desktop->accessibility->sets()) {
            if (set.element == window && set.attribute == QStringLiteral("AXPosition"))
                points.append(set.value.pointValue().value_or(QPointF(-1, -1)));
        }
        return points;
    }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_monitors = std::make_shared<CountingEventMonitors>();
        m_desktop->eventMonitors = m_monitors;
        m_desktop->install();

        // This process's own windows as the Accessibility interface lists them: another window first.
        const auto ownPid = static_cast<qint32>(QCoreApplication::applicationPid());
        const AXUIElement self = m_desktop->accessibility->addApplication(ownPid);
        const AXUIElement other = m_desktop->accessibility->addElement(self, QStringLiteral("AXWindow"));
        m_reminderWindow = m_desktop->accessibility->addElement(self, QStringLiteral("AXWindow"));
        m_autocompleteWindow = m_desktop->accessibility->addElement(self, QStringLiteral("AXWindow"));
        m_desktop->accessibility->setAttribute(
            m_reminderWindow,
            QStringLiteral("AXIdentifier"),
            AXAttributeValue::fromString(QStringLiteral("TavolinAI.shortcut-reminder.panelwindow.axidentifier")));
        m_desktop->accessibility->setAttribute(
            m_autocompleteWindow,
            QStringLiteral("AXIdentifier"),
            AXAttributeValue::fromString(QStringLiteral("TavolinAI.autocomplete.panelwindow.axidentifier")));
        m_desktop->accessibility->setAttribute(
            self,
            QStringLiteral("AXWindows"),
            AXAttributeValue::fromElements({other, m_reminderWindow, m_autocompleteWindow}));

        Defaults::shared().setAutoCompleteEnabled(true);
        Defaults::shared().setShortcutReminderEnabled(true);
        m_hub = std::make_unique<AppDelegate>();
        m_hub->applicationDidFinishLaunching();
    }

    void cleanup()
    {
        // A paste of an accepted suggestion is over before the next test.
        QVERIFY(PendingScripts::waitUntilOver());
        m_hub.reset();
        m_desktop.reset();
        m_monitors.reset();
    }

    void setupInstallsInOrder()
    {
        QCOMPARE(m_monitors->installedMasks(),
                 (QList<quint64>{EventMask::keyDown,
                                 EventMask::keyUp,
                                 EventMask::leftMouseDown,
                                 EventMask::scrollWheel,
                                 EventMask::windowActivated}));
        QCOMPARE(m_desktop->hotkeys->grabs().size(), 1);
        QCOMPARE(m_desktop->hotkeys->grabs().constBegin().value(),
                 std::make_pair(promptHotkeyCode, promptHotkeyModifiers));
        QVERIFY(!m_hub->promptPanel()->isVisible());
        QVERIFY(!reminderShown());
        QVERIFY(!autocompleteShown());
        QCOMPARE(m_hub->autocompleteWindowController()->window()->objectName(),
                 QStringLiteral("TavolinAI.autocomplete.panelwindow.axidentifier"));
        QVERIFY(!m_hub->autocompleteWindowController()->window()->canBecomeKeyWindow());
        // The overlays pass clicks through and never take the keyboard.
        const Qt::WindowFlags flags = m_hub->shortcutReminderWindowController()->window()->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    }

    void theApplicationInFrontAtStartIsFollowed()
    {
        QVERIFY(m_hub->axTextObserver());
        QVERIFY(m_hub->axTextObserver()->observer());
    }

    void twoHotkeyReleasesShowThenClose()
    {
        AppState& state = *m_hub->appState();
        QTest::ignoreMessage(QtInfoMsg, "Current activation state: deactivated");
        QVERIFY(m_desktop->hotkeys->release(promptHotkeyCode, promptHotkeyModifiers));
        QCOMPARE(stateName(state), QStringLiteral("activated"));
        QVERIFY(m_hub->promptPanel()->isVisible());
        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_hub->promptPanel()->geometry().center().x(), screen.center().x());

        QTest::ignoreMessage(QtInfoMsg, "Current activation state: activated");
        QVERIFY(m_desktop->hotkeys->release(promptHotkeyCode, promptHotkeyModifiers));
        QCOMPARE(stateName(state), QStringLiteral("deactivated"));
        QVERIFY(!m_hub->promptPanel()->isVisible());
    }

    void showingThePanelHidesTheReminder()
    {
        m_hub->shortcutReminderWindowController()->window()->orderFront();
        m_hub->showPromptPanel();
        QVERIFY(!reminderShown());
        // The open item only ever shows.
        m_hub->showPromptPanel();
        QVERIFY(m_hub->promptPanel()->isVisible());
        QCOMPARE(stateName(*m_hub->appState()), QStringLiteral("activated"));
    }

    void closeNotificationClosesAndAnnouncesAgain()
    {
        m_hub->showPromptPanel();
        QList<QString> announced;
        connect(m_hub->appState(), &AppState::activationStateChanged, this, [&](AppState::AppActivationState s) {
            announced.append(toString(s));
        });
        NotificationCenter::defaultCenter().post(NotificationName::closePromptWindow());
        QVERIFY(!m_hub->promptPanel()->isVisible());
        QVERIFY(announced.contains(QStringLiteral("deactivated")));
        // The user's window gets the keyboard back before the answer is pasted.
        QCOMPARE(m_desktop->workspace->focusReturns(), 1);
        announced.clear();
        NotificationCenter::defaultCenter().post(NotificationName::closePromptWindow());
        QCOMPARE(announced, QList<QString>{QStringLiteral("deactivated")});
    }

    void resizeKeepsTheTopEdge_data()
    {
        QTest::addColumn<QVariantHash>("userInfo");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("centred");
        QTest::newRow("height") << QVariantHash{{"height", 300.0}} << 300 << false;
        QTest::newRow("height, centred") << QVariantHash{{"height", 300.0}, {"centered", true}} << 300 << true;
        QTest::newRow("centred not a bool") << QVariantHash{{"height", 300.0}, {"centered", "yes"}} << 300 << false;
        QTest::newRow("height not a double") << QVariantHash{{"height", 300}, {"centered", true}} << 120 << false;
        QTest::newRow("no height") << QVariantHash{{"centered", true}} << 120 << false;
    }

    void resizeKeepsTheTopEdge()
    {
        QFETCH(QVariantHash, userInfo);
        QFETCH(int, height);
        QFETCH(bool, centred);
        FloatingPanel* panel = m_hub->promptPanel();
        panel->setGeometry(40, 500, 700, 120);
        const QRect before = panel->geometry();

        NotificationCenter::defaultCenter().post(NotificationName::resizePromptWindow(), userInfo);

        const QRect after = panel->geometry();
        QCOMPARE(after.height(), height);
        QCOMPARE(after.width(), before.width());
        if (centred) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(after.center(),
                     QRect(QPoint(), after.size())
                         .translated(screen.x() + (screen.width() - after.width()) / 2,
                                     screen.y() + (screen.height() - after.height()) / 2)
                         .center());
        } else {
            QCOMPARE(after.topLeft(), before.topLeft());
        }
    }

    void activationOfThisApplicationKeepsThePanel()
    {
        m_desktop->workspace->activate(RunningApplication{QStringLiteral("Notes"), 77, QStringLiteral("org.notes")});
        QVERIFY(m_hub->axTextObserver());
        m_hub->showPromptPanel();
        m_hub->shortcutReminderWindowController()->window()->orderFront();
        m_hub->autocompleteWindowController()->window()->orderFront();

        QTest::ignoreMessage(QtInfoMsg, "🟡 Activated app: TavolinAI");
        m_desktop->workspace->activate(
            RunningApplication{QStringLiteral("TavolinAI"), 99, QStringLiteral("com.corbrook.tavolinai")});

        QVERIFY(!m_hub->axTextObserver());
        QVERIFY(!reminderShown());
        QVERIFY(!autocompleteShown());
        QVERIFY(m_hub->promptPanel()->isVisible());
        QCOMPARE(stateName(*m_hub->appState()), QStringLiteral("activated"));
    }

    void activationOfAnotherApplicationClosesThePanelAndObservesIt()
    {
        m_hub->showPromptPanel();
        QTest::ignoreMessage(QtInfoMsg, "🟡 Activated app: Unknown");
        m_desktop->workspace->activate(RunningApplication{std::nullopt, 77, QStringLiteral("org.notes")});

        QVERIFY(!m_hub->promptPanel()->isVisible());
        QCOMPARE(stateName(*m_hub->appState()), QStringLiteral("deactivated"));
        QVERIFY(m_hub->axTextObserver());
        QVERIFY(m_hub->axTextObserver()->observer());
    }

    void activationWithoutFrontmostApplicationMakesNoObserver()
    {
        m_desktop->workspace->activate(RunningApplication{QStringLiteral("Notes"), 77, QStringLiteral("org.notes")});
        QVERIFY(m_hub->axTextObserver());
        m_hub->showPromptPanel();
        QTest::ignoreMessage(QtInfoMsg, "🟡 Activated app: Gone");
        Q_EMIT m_desktop->workspace->didActivateApplication(RunningApplication{QStringLiteral("Gone"), 5, {}});
        m_desktop->workspace->setFrontmostApplication(std::nullopt);
        // The announcement came with a frontmost application: a second one without any.
        QTest::ignoreMessage(QtInfoMsg, "🟡 Activated app: Gone");
        Q_EMIT m_desktop->workspace->didActivateApplication(RunningApplication{QStringLiteral("Gone"), 5, {}});
        QVERIFY(!m_hub->axTextObserver());
    }

    void teardownRemovesEachMonitorOnce()
    {
        const QList<quint64> masks = m_monitors->installedMasks();
        QCOMPARE(masks.size(), 5);
        m_hub->applicationWillTerminate();
        m_hub->applicationWillTerminate();
        QCOMPARE(m_monitors->removed.size(), 5);
        QCOMPARE(QSet<EventMonitors::MonitorToken>(m_monitors->removed.cbegin(), m_monitors->removed.cend()).size(), 5);
        QVERIFY(m_monitors->installedMasks().isEmpty());

        // Nothing is followed any more.
        Received cancels(NotificationName::cancelAutoComplete());
        m_monitors->send(keyDown(KeyCodes::escape));
        QVERIFY(cancels.infos.isEmpty());
        m_hub->showPromptPanel();
        NotificationCenter::defaultCenter().post(NotificationName::closePromptWindow());
        QVERIFY(m_hub->promptPanel()->isVisible());
    }

    void refusedMonitorsLeaveTheirSlotsEmpty()
    {
        m_hub.reset();
        m_monitors->setRefusesMonitors(true);
        m_hub = std::make_unique<AppDelegate>();
        m_hub->applicationDidFinishLaunching();
        m_hub->applicationWillTerminate();
        QVERIFY(m_monitors->removed.isEmpty());
    }

    void returnThenCaretShowsTheReminderForOneAndAHalfSeconds()
    {
        m_monitors->send(keyDown(KeyCodes::returnKey, QStringLiteral("\r")));
        QVERIFY(m_hub->isShortcutReminderPanelOpen());
        QVERIFY(!m_hub->isAutocompletePanelOpen());
        QElapsedTimer clock;
        clock.start();
        caretAt(120, 340);

        QVERIFY(reminderShown());
        QVERIFY(!autocompleteShown());
        QCOMPARE(positionsOf(m_reminderWindow), QList<QPointF>{QPointF(120, 340)});
        QVERIFY(positionsOf(m_autocompleteWindow).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!reminderShown(), 30000);
        QVERIFY(clock.elapsed() >= 1400);
    }

    void reminderShowsTheHotkey()
    {
        m_monitors->send(keyDown(KeyCodes::returnKey));
        caretAt(120, 340);
        QVERIFY(reminderShown());
        QCOMPARE(m_hub->shortcutReminderWindowController()->view()->content(),
                 HotkeyName::showFloatingPromptPanelDefault().description() + QStringLiteral(" to generate"));
    }

    void anotherKeyHidesTheReminderAtOnce()
    {
        m_monitors->send(keyDown(KeyCodes::returnKey));
        caretAt(120, 340);
        QVERIFY(reminderShown());
        m_monitors->send(keyDown(letterA, QStringLiteral("a")));
        QVERIFY(!reminderShown());
        QVERIFY(!m_hub->isShortcutReminderPanelOpen());
    }

    void reminderSwitchedOffShowsNothingButStillHides()
    {
        Defaults::shared().setShortcutReminderEnabled(false);
        m_hub->shortcutReminderWindowController()->window()->orderFront();
        m_monitors->send(keyDown(KeyCodes::returnKey));
        caretAt(120, 340);
        QVERIFY(positionsOf(m_reminderWindow).isEmpty());
        // The hide scheduled by that report takes away a reminder shown before.
        QTRY_VERIFY_WITH_TIMEOUT(!reminderShown(), 30000);
    }

    void reminderOnlyInTextFields()
    {
        const AXUIElement button = m_desktop->accessibility->addElement(m_desktop->window, QStringLiteral("AXButton"));
        m_desktop->accessibility->focus(button);
        m_monitors->send(keyDown(KeyCodes::returnKey));
        caretAt(120, 340, button);
        QVERIFY(!reminderShown());
    }

    // With no room right of the caret, the reminder goes below the caret's line as the report gives it.
    void reminderAtTheRightEdgeGoesBelowTheReportedLine()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        m_monitors->send(keyDown(KeyCodes::returnKey, QStringLiteral("\r")));
        caretOnLine(screen.right() - 20, 340, 30);
        QVERIFY(reminderShown());
        const QRect shown = m_hub->shortcutReminderWindowController()->window()->geometry();
        QCOMPARE(shown.top(), 370);
        QCOMPARE(shown.right(), screen.right());
    }

    void typingShowsTheAutocompletePanelAtTheCaret()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_hub->isAutocompletePanelOpen());
        QCOMPARE(positionsOf(m_autocompleteWindow), QList<QPointF>{QPointF(100, 80)});

        // A report at x 0 leaves the known point in use.
        caretAt(0, 90);
        QCOMPARE(m_hub->lastKnownCursorLocInFocusedElement(), std::optional<QPointF>(QPointF(100, 80)));
        QCOMPARE(positionsOf(m_autocompleteWindow), (QList<QPointF>{QPointF(100, 80), QPointF(100, 80)}));
    }

    void autocompleteSwitchedOffShowsNoPanel()
    {
        Defaults::shared().setAutoCompleteEnabled(false);
        m_monitors->send(keyDown(letterA, QStringLiteral("a")));
        caretAt(200, 80);
        QVERIFY(!autocompleteShown());
    }

    void keyUpPostsOneRequestPerAsciiCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("requests");
        QTest::newRow("a") << QStringLiteral("a") << quint64(0) << true << 1;
        QTest::newRow("accented") << QStringLiteral("é") << quint64(0) << true << 0;
        QTest::newRow("cr lf is one") << QStringLiteral("\r\n") << quint64(0) << true << 1;
        QTest::newRow("two characters") << QStringLiteral("ab") << quint64(0) << true << 2;
        QTest::newRow("nothing") << QString() << quint64(0) << true << 0;
        QTest::newRow("switched off") << QStringLiteral("a") << quint64(0) << false << 0;
        QTest::newRow("command") << QStringLiteral("c") << quint64(ModifierFlag::command) << true << 0;
        QTest::newRow("control") << QStringLiteral("c") << quint64(ModifierFlag::control) << true << 0;
        QTest::newRow("option") << QStringLiteral("c") << quint64(ModifierFlag::option) << true << 0;
        QTest::newRow("shift") << QStringLiteral("a") << quint64(ModifierFlag::shift) << true << 1;
        // AltGr types characters (@ on a German keyboard).
        QTest::newRow("altgr") << QStringLiteral("q") << quint64(ModifierFlag::altGraph) << true << 1;
    }

    void keyUpPostsOneRequestPerAsciiCharacter()
    {
        QFETCH(QString, text);
        QFETCH(quint64, flags);
        QFETCH(bool, enabled);
        QFETCH(int, requests);
        Defaults::shared().setAutoCompleteEnabled(enabled);
        caretAt(200, 80);
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(keyUp(letterA, text, flags));
        QCOMPARE(received.infos.size(), requests);
    }

    // A key asks only for the focused field of the application whose window it went to, as the last caret
    // report named it since that window came to the front and the focus last moved. A window or application
    // coming to the front keeps that field only while it still has the focus there: its toolkit may have
    // told of the focus before the activation reached us, and tells no more.
    void aKeyAsksOnlyForTheFieldOfTheWindowItWentTo_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint32>("process");
        QTest::addColumn<bool>("asks");
        QTest::newRow("the field reported") << "caret" << MemoryDesktop::editorPid << true;
        QTest::newRow("no field reported") << "" << MemoryDesktop::editorPid << false;
        QTest::newRow("another application's window") << "caret" << 777 << false;
        QTest::newRow("a window that names no process") << "caret" << 0 << false;
        QTest::newRow("its window came to the front, the field focused")
            << "caret window" << MemoryDesktop::editorPid << true;
        QTest::newRow("its window came to the front, no field focused")
            << "caret unfocused window" << MemoryDesktop::editorPid << false;
        QTest::newRow("another process's window came to the front")
            << "caret otherwindow" << MemoryDesktop::editorPid << false;
        QTest::newRow("its caret reported since") << "caret unfocused window caret" << MemoryDesktop::editorPid << true;
        QTest::newRow("after the focus moved") << "caret focus" << MemoryDesktop::editorPid << false;
        QTest::newRow("its application became active, the field focused")
            << "caret app" << MemoryDesktop::editorPid << true;
        QTest::newRow("its application became active, no field focused")
            << "caret unfocused app" << MemoryDesktop::editorPid << false;
    }

    void aKeyAsksOnlyForTheFieldOfTheWindowItWentTo()
    {
        QFETCH(QString, before);
        QFETCH(qint32, process);
        QFETCH(bool, asks);
        const AXUIElement button = m_desktop->accessibility->addElement(m_desktop->window, QStringLiteral("AXButton"));
        for (const QString& step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QStringLiteral("caret")) {
                caretAt(200, 80);
            } else if (step == QStringLiteral("window") || step == QStringLiteral("otherwindow")) {
                MonitoredEvent activated;
                activated.type = MonitoredEvent::Type::windowActivated;
                activated.windowNumber = 2;
                activated.windowProcessIdentifier = step == QStringLiteral("window") ? MemoryDesktop::editorPid : 777;
                m_monitors->send(activated);
            } else if (step == QStringLiteral("unfocused")) {
                m_desktop->accessibility->failSystemWideFocus(AXError::noValue);
            } else if (step == QStringLiteral("focus")) {
                focusMovesTo(button);
            } else if (step == QStringLiteral("app")) {
                m_desktop->workspace->activate(m_desktop->frontmost(QStringLiteral("TextEdit")));
            }
        }
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(inProcess(keyUp(letterA, QStringLiteral("a")), process));
        QCOMPARE(received.infos.size(), asks ? 1 : 0);
        if (asks)
            QCOMPARE(received.infos.constFirst().value(QStringLiteral("axFocused")).value<AXUIElement>(),
                     m_desktop->field);
    }

    // A key that went down with Ctrl, Alt or Super is a shortcut, whichever key is let go first (xdotool and
    // fast hands let the modifier go before the letter).
    void aKeyTypedWithAShortcutModifierNeverAsks_data()
    {
        QTest::addColumn<int>("modifierKey");
        QTest::addColumn<quint64>("flag");
        QTest::addColumn<bool>("modifierUpFirst");
        const QList<std::pair<const char*, std::pair<int, quint64>>> modifiers{
            {"ctrl", {commandKey, ModifierFlag::command}},
            {"alt", {optionKey, ModifierFlag::option}},
            {"super", {controlKey, ModifierFlag::control}},
        };
        for (const auto& [name, modifier] : modifiers) {
            QTest::addRow("%s, the letter up first", name) << modifier.first << modifier.second << false;
            QTest::addRow("%s, the modifier up first", name) << modifier.first << modifier.second << true;
        }
    }

    void aKeyTypedWithAShortcutModifierNeverAsks()
    {
        QFETCH(int, modifierKey);
        QFETCH(quint64, flag);
        QFETCH(bool, modifierUpFirst);
        caretAt(200, 80);
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(keyDown(modifierKey));
        m_monitors->send(keyDown(letterS, QStringLiteral("s"), flag));
        if (modifierUpFirst) {
            m_monitors->send(keyUp(modifierKey, {}, flag));
            m_monitors->send(keyUp(letterS, QStringLiteral("s")));
        } else {
            m_monitors->send(keyUp(letterS, QStringLiteral("s"), flag));
            m_monitors->send(keyUp(modifierKey, {}, flag));
        }
        QVERIFY(received.infos.isEmpty());
        // The same key typed alone asks.
        m_monitors->send(keyDown(letterS, QStringLiteral("s")));
        m_monitors->send(keyUp(letterS, QStringLiteral("s")));
        QCOMPARE(received.infos.size(), 1);
    }

    // As a person types, the editor shows each character (and reports its caret) before the key is up: the
    // report drops the suggestion made for the text before, and the key asks for the text now there. Each
    // suggestion shows at the caret once it is back, and Tab takes the one on show.
    void theSuggestionShowsOnceTypingPauses()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(positionsOf(m_autocompleteWindow).constLast(), QPointF(100, 80));

        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content("o!"), OpenAIStreamChunks::done}, 5));
        typeInEditor(QStringLiteral("l"), 110);
        QTRY_VERIFY(suggestionOnShow(QStringLiteral("o!")));
        QCOMPARE(positionsOf(m_autocompleteWindow).constLast(), QPointF(110, 80));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().constLast().json().value("messages").toArray().last()["content"].toString(),
                 QStringLiteral("Hell"));

        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QCOMPARE(accepted.infos.size(), 1);
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello!"));
    }

    // A busy editor may show the character only after the key is up, when the key has asked for the text
    // without it: the change that follows asks again, for the text the field then holds.
    void aTextChangedAfterTheKeyIsAskedForAgain()
    {
        caretAt(200, 80);
        m_desktop->typeInField(QStringLiteral("He"));
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(keyDown(letterA, QStringLiteral("l")));
        m_monitors->send(keyUp(letterA, QStringLiteral("l")));
        QCOMPARE(received.infos.size(), 1);
        m_desktop->typeInField(QStringLiteral("Hel"));
        caretAt(210, 80);
        QCOMPARE(received.infos.size(), 2);
        // Asked for what it holds now: another report of the same text asks nothing more.
        caretAt(210, 80);
        QCOMPARE(received.infos.size(), 2);
        // A change while the next key is down is that key's, which asks when it comes up.
        m_monitors->send(keyDown(letterA, QStringLiteral("l")));
        m_desktop->typeInField(QStringLiteral("Hell"));
        caretAt(220, 80);
        QCOMPARE(received.infos.size(), 2);
    }

    // A dismissed suggestion leaves nothing asked. The panel opened and closed over a selected line: the
    // key typed next finds no field (the toolkit told the focus before the window came back and tells no
    // more), and its character replaces the selection with the text asked for before; the change that
    // follows asks for it.
    void theTextOfADismissedSuggestionIsAskedForAgain()
    {
        caretAt(200, 80);
        m_desktop->typeInField(QStringLiteral("r"));
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(keyDown(letterA, QStringLiteral("r")));
        m_monitors->send(keyUp(letterA, QStringLiteral("r")));
        QCOMPARE(received.infos.size(), 1);
        QVERIFY(m_hub->autocompleteViewModel()->isAskedFor(m_desktop->field));
        m_monitors->send(keyDown(KeyCodes::escape));
        m_monitors->send(keyUp(KeyCodes::escape));

        m_desktop->accessibility->failSystemWideFocus(AXError::noValue);
        MonitoredEvent activated;
        activated.type = MonitoredEvent::Type::windowActivated;
        activated.windowNumber = 2;
        activated.windowProcessIdentifier = MemoryDesktop::editorPid;
        m_monitors->send(activated);
        m_monitors->send(inProcess(keyDown(letterA, QStringLiteral("r")), MemoryDesktop::editorPid));
        m_monitors->send(inProcess(keyUp(letterA, QStringLiteral("r")), MemoryDesktop::editorPid));
        QCOMPARE(received.infos.size(), 1);
        caretAt(210, 80);
        QCOMPARE(received.infos.size(), 2);
        QCOMPARE(received.infos.constLast().value(QStringLiteral("axFocused")).value<AXUIElement>(), m_desktop->field);
    }

    // Ctrl+F in an editor moves the focus to its search field: the suggestion does not follow, whether the
    // toolkit tells the focus or the new field's caret first.
    void aFocusChangeDropsTheSuggestion_data()
    {
        QTest::addColumn<bool>("caretFirst");
        QTest::newRow("focus first") << false;
        QTest::newRow("caret first") << true;
    }

    void aFocusChangeDropsTheSuggestion()
    {
        QFETCH(bool, caretFirst);
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        const AXUIElement search =
            m_desktop->accessibility->addElement(m_desktop->window, QStringLiteral("AXTextField"));
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(commandKey));
        m_monitors->send(keyDown(letterF, QStringLiteral("f"), ModifierFlag::command));
        if (caretFirst)
            caretAt(300, 40, search);
        focusMovesTo(search);
        QVERIFY(!autocompleteShown());
        QCOMPARE(m_hub->autocompleteViewModel()->autocompleteResponse(), QString());
        caretAt(300, 40, search);
        m_monitors->send(keyUp(letterF, QStringLiteral("f"), ModifierFlag::command));
        m_monitors->send(keyUp(commandKey, {}, ModifierFlag::command));
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QVERIFY(accepted.infos.isEmpty());
        QVERIFY(!autocompleteShown());
    }

    // The suggestion came on show as Tab went down, before the grab: the tab went to the field, and the
    // suggestion made for the text without it goes, not in after it.
    void aTabThatReachedTheFieldAcceptsNothing()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        const QString before = m_desktop->fieldText();
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_desktop->hotkeys->letNextPressThrough(KeyCodes::tab);
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QVERIFY(accepted.infos.isEmpty());
        QVERIFY(!autocompleteShown());
        QCOMPARE(m_hub->autocompleteViewModel()->autocompleteResponse(), QString());
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), before);
    }

    // A suggestion that came back but could not be put at the caret is not on show: Tab is the field's own.
    void aSuggestionNotOnShowIsNotTaken()
    {
        OpenAIStandIn server;
        QVERIFY(server.start());
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content("lo"), OpenAIStreamChunks::done}, 5));
        m_desktop->typeInField(QStringLiteral("Hel"));
        // The field is known, its caret is not.
        caretAt(0, 0);
        m_monitors->send(keyDown(letterA, QStringLiteral("l")));
        m_monitors->send(keyUp(letterA, QStringLiteral("l")));
        QTRY_COMPARE(m_hub->autocompleteViewModel()->autocompleteResponse(), QStringLiteral("lo"));
        QVERIFY(!m_hub->autocompleteViewModel()->suggestionOnShow());
        QVERIFY(!autocompleteShown());
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QVERIFY(accepted.infos.isEmpty());
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hel"));
    }

    void commandCMarksTheAutocompletePanelAndRequestsNothing()
    {
        Received received(NotificationName::getAutocompleteSuggestion());
        m_monitors->send(keyDown(letterC, QStringLiteral("c"), ModifierFlag::command));
        QVERIFY(m_hub->isAutocompletePanelOpen());
        m_monitors->send(keyUp(letterC, QStringLiteral("c"), ModifierFlag::command));
        QVERIFY(received.infos.isEmpty());
    }

    void commandControlLeavesTheAutocompleteFlag()
    {
        m_monitors->send(keyDown(letterA, QStringLiteral("a"), ModifierFlag::command | ModifierFlag::control));
        QVERIFY(!m_hub->isAutocompletePanelOpen());
        m_monitors->send(keyDown(letterA, QStringLiteral("a"), ModifierFlag::control));
        QVERIFY(m_hub->isAutocompletePanelOpen());
    }

    void tabAcceptsAndHidesTheAutocompletePanel()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QCOMPARE(accepted.infos.size(), 1);
        // The overlay goes with the suggestion it showed, which is now in the field.
        QVERIFY(!autocompleteShown());
        QVERIFY(!m_hub->autocompleteViewModel()->suggestionOnShow());
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->fieldText(), QStringLiteral("Hello"));
    }

    void commandTabDoesNothing()
    {
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_hub->autocompleteWindowController()->window()->orderFront();
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t"), ModifierFlag::command));
        QVERIFY(accepted.infos.isEmpty());
        // A timer of the same delay started after the key fires after any hide that key scheduled.
        bool barrier = false;
        QTimer::singleShot(OverlayController::kHideAutocompleteAfterTabMs, this, [&barrier] { barrier = true; });
        QTRY_VERIFY(barrier);
        QVERIFY(autocompleteShown());
    }

    // Only the plain Tab is taken from the application by the grab; with a modifier it is the application's
    // or the window manager's (Shift+Tab unindents, Alt+Tab switches windows) and accepts nothing.
    void tabWithAModifierAcceptsNothing_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::newRow("shift") << quint64(ModifierFlag::shift);
        QTest::newRow("alt") << quint64(ModifierFlag::option);
        QTest::newRow("super") << quint64(ModifierFlag::control);
        QTest::newRow("ctrl+shift") << quint64(ModifierFlag::command | ModifierFlag::shift);
        QTest::newRow("altgr") << quint64(ModifierFlag::altGraph);
    }

    void tabWithAModifierAcceptsNothing()
    {
        QFETCH(quint64, flags);
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t"), flags));
        QVERIFY(accepted.infos.isEmpty());
    }

    // Caps Lock and Num Lock on are not modifiers: the plain Tab still accepts.
    void tabWithALockOnAccepts()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        m_monitors->send(keyDown(capsLockKey));
        m_monitors->send(keyUp(capsLockKey));
        m_monitors->send(keyDown(KeyCodes::tab, QStringLiteral("\t")));
        QCOMPARE(accepted.infos.size(), 1);
    }

    // A suggestion goes only into the window it was asked for, even a window of the same application.
    void tabInAnotherWindowPastesNothing()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received accepted(NotificationName::acceptAutocompleteSuggestion());
        Received cancelled(NotificationName::cancelAutoComplete());
        MonitoredEvent tab = keyDown(KeyCodes::tab, QStringLiteral("\t"));
        tab.windowNumber = 8;
        m_monitors->send(tab);
        QVERIFY(accepted.infos.isEmpty());
        QCOMPARE(cancelled.infos.size(), 1);
    }

    void anotherWindowTakingTheKeyboardDropsTheSuggestion()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received cancelled(NotificationName::cancelAutoComplete());

        MonitoredEvent activated;
        activated.type = MonitoredEvent::Type::windowActivated;
        activated.windowNumber = 9;
        m_monitors->send(activated);

        QVERIFY(!autocompleteShown());
        QCOMPARE(cancelled.infos.size(), 1);
        QVERIFY(!m_hub->isAutocompletePanelOpen());
        // Nothing shows in the new window until the user types there.
        caretAt(210, 90);
        QVERIFY(!autocompleteShown());
    }

    // While the prompt panel is up, nothing of the autocomplete shows over it, and the keys and caret
    // reports that still come (a key released in the panel, the editor's caret) ask for nothing.
    void thePromptPanelDropsTheSuggestionAndAsksNothing()
    {
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        Received cancelled(NotificationName::cancelAutoComplete());
        Received requests(NotificationName::getAutocompleteSuggestion());

        m_hub->showPromptPanel();
        QVERIFY(!autocompleteShown());
        QCOMPARE(cancelled.infos.size(), 1);
        m_monitors->send(keyDown(letterA, QStringLiteral("a")));
        m_monitors->send(keyUp(letterA, QStringLiteral("a")));
        caretAt(220, 80);
        QVERIFY(requests.infos.isEmpty());
        QVERIFY(!autocompleteShown());

        // Closed, the editor's keys ask again at once.
        m_hub->closePromptPanel();
        m_monitors->send(keyUp(letterA, QStringLiteral("a")));
        QCOMPARE(requests.infos.size(), 1);
    }

    void dismissingKeysCancel_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("cancels");
        for (int code : {KeyCodes::escape,
                         KeyCodes::returnKey,
                         KeyCodes::deleteKey,
                         KeyCodes::leftArrow,
                         KeyCodes::rightArrow,
                         KeyCodes::upArrow,
                         KeyCodes::downArrow}) {
            QTest::addRow("down %d", code) << code << true << true;
            QTest::addRow("up %d", code) << code << false << true;
        }
        QTest::newRow("tab up") << KeyCodes::tab << false << true;
        QTest::newRow("tab down") << KeyCodes::tab << true << false;
        QTest::newRow("letter down") << letterA << true << false;
    }

    void dismissingKeysCancel()
    {
        QFETCH(int, keyCode);
        QFETCH(bool, down);
        QFETCH(bool, cancels);
        Received cancelled(NotificationName::cancelAutoComplete());
        m_hub->autocompleteWindowController()->window()->orderFront();
        m_monitors->send(down ? keyDown(keyCode) : keyUp(keyCode));
        QCOMPARE(cancelled.infos.size(), cancels ? 1 : 0);
        if (cancels)
            QVERIFY(!autocompleteShown());
    }

    void clickOrScrollHidesBothAndDropsTheSuggestion_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("click") << int(MonitoredEvent::Type::leftMouseDown);
        QTest::newRow("scroll") << int(MonitoredEvent::Type::scrollWheel);
    }

    void clickOrScrollHidesBothAndDropsTheSuggestion()
    {
        QFETCH(int, type);
        OpenAIStandIn server;
        showSuggestion(server);
        if (QTest::currentTestFailed())
            return;
        m_hub->shortcutReminderWindowController()->window()->orderFront();
        Received cancelled(NotificationName::cancelAutoComplete());

        m_monitors->send(mouse(static_cast<MonitoredEvent::Type>(type)));

        QVERIFY(!autocompleteShown());
        QVERIFY(!reminderShown());
        QVERIFY(!m_hub->isAutocompletePanelOpen());
        QVERIFY(!m_hub->isShortcutReminderPanelOpen());
        // A suggestion that can no longer be seen is never pasted by a later Tab.
        QCOMPARE(cancelled.infos.size(), 1);
        // No overlay until the next key.
        caretAt(210, 90);
        QVERIFY(!autocompleteShown());
        QVERIFY(!reminderShown());
    }

    void malformedCaretReportsAreIgnored_data()
    {
        QTest::addColumn<QVariantHash>("userInfo");
        QTest::newRow("no x") << QVariantHash{{"cursorY", 5.0}, {"focusedElement", QVariant()}};
        QTest::newRow("integer x") << QVariantHash{{"cursorX", 5}, {"cursorY", 5.0}};
        QTest::newRow("no element") << QVariantHash{{"cursorX", 5.0}, {"cursorY", 5.0}};
    }

    void malformedCaretReportsAreIgnored()
    {
        QFETCH(QVariantHash, userInfo);
        NotificationCenter::defaultCenter().post(NotificationName::cursorLocationUpdated(), userInfo);
        QVERIFY(!m_hub->lastKnownCursorLocInFocusedElement());
        QVERIFY(!m_hub->lastProcessedFocusedElement());
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
