#include "platform/OnGuiThread.h"
#include "prompt/PromptViewModel.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"
#include "support/MemoryDesktop.h"
#include "support/PendingScripts.h"
#include "support/PostedNotifications.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWaitCondition>

using Level = QuickActionMenuHiearchyLevel;
using ViewMode = PromptViewModel::ViewMode;
using ContextMode = PromptViewModel::ContextMode;
using Key = PromptViewModel::KeyPress;
using Activation = AppState::AppActivationState;

Q_DECLARE_METATYPE(std::optional<Level>)

namespace {

// A clipboard whose owner answers a read only when the test says what it gives, and that tells whether it
// was asked on the GUI thread (where the real one would keep the panel waiting on that owner).
class GatedPasteboard : public MemoryPasteboard
{
public:
    std::optional<QString> string() const override
    {
        QMutexLocker lock(&m_mutex);
        if (onGuiThread()) {
            m_askedOnGuiThread = true;
            return MemoryPasteboard::string();
        }
        ++m_waiting;
        ++m_asked;
        while (m_answers.isEmpty() && !m_open)
            m_changed.wait(&m_mutex);
        --m_waiting;
        return m_answers.isEmpty() ? std::nullopt : std::optional<QString>(m_answers.takeFirst());
    }

    // Reads waiting for their owner's answer.
    int waiting() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_waiting;
    }
    // Reads begun so far.
    int asked() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_asked;
    }
    bool askedOnGuiThread() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_askedOnGuiThread;
    }
    // The owner's answer to the next read.
    void answer(const QString& text)
    {
        const QMutexLocker lock(&m_mutex);
        m_answers.append(text);
        m_changed.wakeAll();
    }
    // Every read from now on answers at once, with nothing.
    void open()
    {
        const QMutexLocker lock(&m_mutex);
        m_open = true;
        m_changed.wakeAll();
    }

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    mutable QList<QString> m_answers;
    mutable int m_waiting = 0;
    mutable int m_asked = 0;
    mutable bool m_askedOnGuiThread = false;
    bool m_open = false;
};

} // namespace

// The panel's state, sizing, menu levels and keys on the in-memory desktop (no request is sent here).
class PromptViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<AIVendorService> m_service;
    std::unique_ptr<PostedNotifications> m_posted;
    std::unique_ptr<PromptViewModel> m_vm;
    std::shared_ptr<GatedPasteboard> m_gated;

    // The clipboard's owner answers only when the test says so.
    void gateTheClipboard()
    {
        m_gated = std::make_shared<GatedPasteboard>();
        m_desktop->pasteboard = m_gated;
        m_desktop->install();
    }

    const QuickActionMenuTable& table() const { return m_vm->menuHiearchy(); }
    const QList<QuickActionItem>& list(Level level) const { return table().at(level); }
    static std::optional<QUuid> firstId(const QList<QuickActionItem>& items)
    {
        return items.isEmpty() ? std::nullopt : std::optional(items.first().id);
    }

    void activate()
    {
        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: activated");
        m_vm->activationStateDidChange(Activation::activated);
    }
    void deactivate()
    {
        QTest::ignoreMessage(QtInfoMsg, "Activation state did change: deactivated");
        m_vm->activationStateDidChange(Activation::deactivated);
    }
    // The editor gives its selection only to a copy keystroke.
    void selectForCopyOnly(const QString& text)
    {
        m_desktop->accessibility->failAttribute(m_desktop->field, QStringLiteral("AXSelectedText"), AXError::noValue);
        m_desktop->accessibility->setCopyText(m_desktop->field, text);
    }
    // Shows the panel over a selection only a copy gives, with the user's "clip" on the clipboard; true
    // once the copy keystroke is held back.
    bool showWhileTheCopyWaits()
    {
        selectForCopyOnly(QStringLiteral("stale"));
        m_desktop->pasteboard->setUserContent(QStringLiteral("clip"));
        m_desktop->scripting->holdRuns();
        activate();
        return QTest::qWaitFor([this] { return m_desktop->scripting->heldRuns() == 1; });
    }
    // Runs the queued tasks (key presses, quick actions) that are due now.
    static void runTasks() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_service = std::make_unique<AIVendorService>();
        m_posted = std::make_unique<PostedNotifications>();
        m_vm = std::make_unique<PromptViewModel>(m_service.get());
    }

    void cleanup()
    {
        // A read a failed test left waiting would hold the script worker for good.
        if (m_gated)
            m_gated->open();
        // The clipboard read of a showing ends before the next test shows the panel: one still under way
        // would hold that showing's reads until it is over, as it does in the application.
        QVERIFY(PendingScripts::waitUntilOver());
        m_gated.reset();
        m_vm.reset();
        m_posted.reset();
        m_service.reset();
        m_desktop.reset();
    }

    void startsWithTheInitialListAndNoLevel()
    {
        QCOMPARE(m_vm->items(), list(Level::initial));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(Level::initial)));
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::nullopt);
        QCOMPARE(m_vm->viewMode(), ViewMode::minimal);
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QVERIFY(!m_vm->showQuickItemsMenuView());
        QCOMPARE(m_vm->frontmostApplication(), QString());
        QCOMPARE(m_vm->focusedField(), std::nullopt);
        QVERIFY(!m_vm->generateTask());
        QCOMPARE(m_posted->heights(), QStringList());
    }

    void showingOverASelection()
    {
        m_desktop->select(QStringLiteral("Teh quick brown fox"));
        m_desktop->pasteboard->setUserContent(QStringLiteral("clip"));
        activate();
        // The clipboard's text comes from the background.
        QVERIFY(PendingScripts::waitUntilOver());

        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        QCOMPARE(m_vm->items(), list(Level::askAIWithTextActions));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(Level::askAIWithTextActions)));
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QVERIFY(m_vm->showQuickItemsMenuView());
        QVERIFY(m_vm->showTextActions());
        QVERIFY(m_vm->resizedToShowFullView());
        QCOMPARE(m_vm->viewMode(), ViewMode::full);
        QCOMPARE(m_vm->promptContext(), QStringLiteral("Teh quick brown fox"));
        QCOMPARE(m_vm->promptContextMode(), ContextMode::selectedText);
        QCOMPARE(m_vm->clipbordText(), QStringLiteral("clip"));
        QCOMPARE(m_vm->frontmostApplication(), QStringLiteral("TextEdit"));
        QVERIFY(!m_vm->frontmostApplicationIcon().isNull());
        QVERIFY(!m_vm->disablePromptField());

        // Enlarged once per showing.
        m_vm->resizeToFullView(false, 650);
        QCOMPARE(m_posted->takeHeights(), QStringList());

        // Hiding keeps the size; the next showing asks for the small panel first.
        deactivate();
        QCOMPARE(m_vm->viewMode(), ViewMode::full);
        QCOMPARE(m_vm->frontmostApplication(), QStringLiteral("Unknown"));
        QCOMPARE(m_posted->takeHeights(), QStringList());
        activate();
        QCOMPARE(m_posted->takeHeights(), (QStringList{"120", "650 centered=false"}));
    }

    void showingWithNothingSelected()
    {
        activate();
        QCOMPARE(m_posted->takeHeights(), QStringList());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QVERIFY(!m_vm->showQuickItemsMenuView());
        QVERIFY(!m_vm->showTextActions());
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QCOMPARE(m_vm->items(), list(Level::initial));
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_vm->clipbordText(), QString());
        QCOMPARE(m_vm->viewMode(), ViewMode::minimal);
    }

    void showingOverASelectionOnlyACopyGives()
    {
        selectForCopyOnly(QStringLiteral("copied words"));
        m_desktop->pasteboard->setUserContent(QStringLiteral("clip"));
        QStringList contextAtResize;
        const NotificationSubscription resizes = NotificationCenter::defaultCenter().observe(
            NotificationName::resizePromptWindow(),
            [&](const QVariantHash&) { contextAtResize.append(m_vm->promptContext()); });
        m_desktop->scripting->holdRuns();
        activate();

        // Shown while the copy waits: the prompt field, nothing else yet.
        QTRY_COMPARE(m_desktop->scripting->heldRuns(), 1);
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_posted->heights(), QStringList());

        m_desktop->scripting->releaseRuns();
        QTRY_COMPARE(m_vm->promptContext(), QStringLiteral("copied words"));
        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        QCOMPARE(contextAtResize, QStringList{"copied words"}); // the context first, then the size
        QCOMPARE(m_vm->promptContextMode(), ContextMode::selectedText);
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        QCOMPARE(m_vm->clipbordText(), QStringLiteral("clip"));
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>(QStringLiteral("clip")));
        QVERIFY(m_desktop->scripting->runThreads().first() != QThread::currentThread());
        QCOMPARE(m_desktop->pasteboard->offGuiThreadCalls(), 0);
    }

    void hidingWhileTheCopyWaitsDropsItsResult()
    {
        QVERIFY(showWhileTheCopyWaits());
        deactivate();
        m_desktop->scripting->releaseRuns();
        QVERIFY(PendingScripts::waitUntilOver());

        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_vm->clipbordText(), QString());
        QVERIFY(!m_vm->showTextActions());
        QVERIFY(!m_vm->showQuickItemsMenuView());
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QCOMPARE(m_vm->viewMode(), ViewMode::minimal);
        QCOMPARE(m_posted->heights(), QStringList());
        QCOMPARE(m_desktop->pasteboard->string(), std::optional<QString>(QStringLiteral("clip")));
    }

    // The user types while the copy waits: the selection arriving then leaves the prompt and the panel as
    // they are.
    void aSelectionArrivingAfterTypingIsNotShown()
    {
        QVERIFY(showWhileTheCopyWaits());
        m_vm->setPrompt(QStringLiteral("my own question"));
        m_desktop->scripting->releaseRuns();
        QVERIFY(PendingScripts::waitUntilOver());

        QCOMPARE(m_vm->prompt(), QStringLiteral("my own question"));
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QVERIFY(!m_vm->showTextActions());
        QVERIFY(m_vm->viewMode() != ViewMode::full);
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
    }

    void showingAgainWhileTheCopyWaitsKeepsOnlyTheNewSelection()
    {
        QVERIFY(showWhileTheCopyWaits());

        // Hidden and shown again: now the editor tells its selection directly.
        deactivate();
        m_desktop->select(QStringLiteral("fresh"));
        activate();
        // The clipboard is the copy's until it is put back: nothing is read from it yet.
        QCOMPARE(m_vm->clipbordText(), QString());
        m_desktop->scripting->releaseRuns();
        QVERIFY(PendingScripts::waitUntilOver());

        QCOMPARE(m_vm->promptContext(), QStringLiteral("fresh"));
        // Read once the copy is over, in the background.
        QTRY_COMPARE(m_vm->clipbordText(), QStringLiteral("clip"));
        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        QCOMPARE(m_desktop->scripting->scripts().size(), 1);
    }

    // The clipboard's owner may be stopped: the panel is up and usable before it answers, and its text
    // fills the footer when it comes.
    void theClipboardTextFillsInWhenItsOwnerAnswers()
    {
        gateTheClipboard();
        QSignalSpy changes(m_vm.get(), &PromptViewModel::clipbordTextChanged);
        activate();
        QTRY_COMPARE(m_gated->waiting(), 1);
        QVERIFY(!m_gated->askedOnGuiThread());
        QCOMPARE(m_vm->frontmostApplication(), QStringLiteral("TextEdit"));
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QCOMPARE(m_vm->clipbordText(), QString());
        QCOMPARE(changes.count(), 0);

        m_gated->answer(QStringLiteral("from a slow owner"));
        QTRY_COMPARE(m_vm->clipbordText(), QStringLiteral("from a slow owner"));
        QCOMPARE(changes.count(), 1);
        QVERIFY(!m_gated->askedOnGuiThread());
    }

    // An answer for a panel since hidden, or hidden and shown again, is not this panel's: dropped. The new
    // showing gets its own read, which asks the owner only once the earlier one is over.
    void aLateClipboardTextIsDropped_data()
    {
        QTest::addColumn<bool>("shownAgain");
        QTest::newRow("hidden") << false;
        QTest::newRow("hidden and shown again") << true;
    }

    void aLateClipboardTextIsDropped()
    {
        QFETCH(bool, shownAgain);
        gateTheClipboard();
        QStringList shown;
        const QObject watching;
        connect(
            m_vm.get(), &PromptViewModel::clipbordTextChanged, &watching, [&] { shown.append(m_vm->clipbordText()); });
        activate();
        QTRY_COMPARE(m_gated->waiting(), 1);
        deactivate();
        if (shownAgain)
            activate();

        m_gated->answer(QStringLiteral("for the panel before"));
        if (shownAgain) {
            QTRY_COMPARE(m_gated->asked(), 2);
            m_gated->answer(QStringLiteral("for this panel"));
            QTRY_COMPARE(m_vm->clipbordText(), QStringLiteral("for this panel"));
        }
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_vm->clipbordText(), shownAgain ? QStringLiteral("for this panel") : QString());
        QCOMPARE(shown, shownAgain ? QStringList{"for this panel"} : QStringList());
        QVERIFY(!m_gated->askedOnGuiThread());
    }

    void frontmostApplicationAndClipboard_data()
    {
        QTest::addColumn<bool>("frontmost");
        QTest::addColumn<std::optional<QString>>("pasteboard");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<QString>("clipbordText");
        QTest::newRow("editor, text") << true << std::optional<QString>(" two\nlines ") << "TextEdit" << true
                                      << " two\nlines ";
        QTest::newRow("editor, empty text") << true << std::optional<QString>("") << "TextEdit" << true << "";
        QTest::newRow("editor, image only") << true << std::optional<QString>() << "TextEdit" << true << "";
        QTest::newRow("no application") << false << std::optional<QString>("x") << "Unknown" << false << "x";
    }

    void frontmostApplicationAndClipboard()
    {
        QFETCH(bool, frontmost);
        QFETCH(std::optional<QString>, pasteboard);
        QFETCH(QString, name);
        QFETCH(bool, icon);
        QFETCH(QString, clipbordText);
        if (!frontmost)
            m_desktop->noFrontmostApplication();
        m_desktop->pasteboard->setUserContent(pasteboard);
        activate();
        QVERIFY(PendingScripts::waitUntilOver());
        QCOMPARE(m_vm->frontmostApplication(), name);
        QCOMPARE(!m_vm->frontmostApplicationIcon().isNull(), icon);
        QCOMPARE(m_vm->clipbordText(), clipbordText);
    }

    void typingWithoutContext()
    {
        activate();
        m_posted->takeHeights();
        struct Step
        {
            QString prompt;
            QStringList posted;
            bool listShown;
            std::optional<Level> level;
            ViewMode mode;
        };
        const Step steps[] = {
            {"a", {}, false, Level::initial, ViewMode::minimal},
            {"ab", {}, true, Level::initial, ViewMode::minimal},
            {"abc", {"188"}, true, Level::initial, ViewMode::minimalWithAskAI},
            {"abcd", {}, true, Level::initial, ViewMode::minimalWithAskAI},
            {"ab", {"120"}, true, Level::empty, ViewMode::minimal},
            {"a", {}, true, Level::empty, ViewMode::minimal},
            {"", {}, true, Level::empty, ViewMode::minimal},
            {"a", {}, true, Level::empty, ViewMode::minimal},
            {"ab", {}, true, Level::empty, ViewMode::minimal},
            {"abc", {"188"}, true, Level::initial, ViewMode::minimalWithAskAI},
        };
        for (const Step& step : steps) {
            m_vm->setPrompt(step.prompt);
            const QByteArray where = "prompt \"" + step.prompt.toUtf8() + '"';
            QVERIFY2(m_posted->takeHeights() == step.posted, where.constData());
            QVERIFY2(m_vm->showQuickItemsMenuView() == step.listShown, where.constData());
            QVERIFY2(m_vm->activeMenuHierarchyLevel() == step.level, where.constData());
            QVERIFY2(m_vm->viewMode() == step.mode, where.constData());
            QVERIFY2(m_vm->items() == list(*step.level), where.constData());
            QVERIFY2(m_vm->selectedItemId() == firstId(list(*step.level)), where.constData());
        }
    }

    void lengthRules_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("pasted ten characters") << "0123456789" << QStringList();
        QTest::newRow("three letters, one combined from two code points")
            << "ab" + QString::fromUtf8("e\u0301") << QStringList{"188"};
        QTest::newRow("three emoji of two code units each") << QString::fromUtf8("😀😀😀") << QStringList{"188"};
        QTest::newRow("two emoji (four code units)") << QString::fromUtf8("😀😀") << QStringList();
        QTest::newRow("three spaces") << "   " << QStringList{"188"};
    }

    void lengthRules()
    {
        QFETCH(QString, prompt);
        QFETCH(QStringList, posted);
        activate();
        m_posted->takeHeights();
        m_vm->setPrompt(prompt);
        QCOMPARE(m_posted->takeHeights(), posted);
    }

    void typingOverASelectionKeepsTheFullView()
    {
        m_desktop->select(QStringLiteral("context"));
        activate();
        m_posted->takeHeights();
        for (const char* prompt : {"a", "ab", "abc", "abcd", "ab", "a", ""}) {
            m_vm->setPrompt(QString::fromUtf8(prompt));
            QCOMPARE(m_vm->viewMode(), ViewMode::full);
            QVERIFY(m_vm->showQuickItemsMenuView());
            QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        }
        QCOMPARE(m_posted->takeHeights(), QStringList());
    }

    void goBack_data()
    {
        QTest::addColumn<std::optional<Level>>("from");
        QTest::addColumn<std::optional<Level>>("to");
        QTest::addColumn<std::optional<Level>>("listShown");
        const std::optional<Level> none;
        QTest::newRow("askAI") << std::optional(Level::askAI) << std::optional(Level::main)
                               << std::optional(Level::main);
        QTest::newRow("askAIWithTextActions")
            << std::optional(Level::askAIWithTextActions) << std::optional(Level::main) << std::optional(Level::main);
        QTest::newRow("translate") << std::optional(Level::translate) << std::optional(Level::askAI)
                                   << std::optional(Level::askAI);
        QTest::newRow("changeTone") << std::optional(Level::changeTone) << std::optional(Level::askAI)
                                    << std::optional(Level::askAI);
        QTest::newRow("developerUtilities")
            << std::optional(Level::developerUtilities) << std::optional(Level::askAI) << std::optional(Level::askAI);
        QTest::newRow("empty") << std::optional(Level::empty) << none << std::optional(Level::empty);
        QTest::newRow("initial") << std::optional(Level::initial) << none << std::optional(Level::initial);
        QTest::newRow("main") << std::optional(Level::main) << none << std::optional(Level::main);
        QTest::newRow("cancel") << std::optional(Level::cancel) << none << std::optional(Level::cancel);
        QTest::newRow("absent") << none << none << std::optional(Level::initial);
    }

    void goBack()
    {
        QFETCH(std::optional<Level>, from);
        QFETCH(std::optional<Level>, to);
        QFETCH(std::optional<Level>, listShown);
        m_vm->setActiveMenuHierarchyLevel(from);
        m_vm->goBack();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), to);
        QCOMPARE(m_vm->items(), list(*listShown));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(*listShown)));
        // From absent, a further step back changes nothing.
        if (!to) {
            m_vm->goBack();
            QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::nullopt);
            QCOMPARE(m_vm->items(), list(*listShown));
        }
    }

    void arrowsMoveWithoutWrapping()
    {
        m_vm->setActiveMenuHierarchyLevel(Level::main);
        const QList<QuickActionItem> items = list(Level::main);
        const auto selectedIndex = [&] {
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (m_vm->selectedItemId() == items[i].id)
                    return i;
            }
            return qsizetype(-1);
        };

        m_vm->handleKeyPress(Key::upArrow);
        runTasks();
        QCOMPARE(selectedIndex(), 0);

        m_vm->handleKeyPress(Key::downArrow);
        // A key press is handled after the current event, not inside the call.
        QCOMPARE(selectedIndex(), 0);
        runTasks();
        QCOMPARE(selectedIndex(), 1);

        for (int i = 0; i < 5; ++i)
            m_vm->handleKeyPress(Key::downArrow);
        runTasks();
        QCOMPARE(selectedIndex(), items.size() - 1);

        m_vm->handleKeyPress(Key::upArrow);
        runTasks();
        QCOMPARE(selectedIndex(), items.size() - 2);
    }

    void keysWithoutASelectionDoNothing()
    {
        m_vm->setActiveMenuHierarchyLevel(Level::empty);
        QCOMPARE(m_vm->selectedItemId(), std::nullopt);
        QSignalSpy levels(m_vm.get(), &PromptViewModel::activeMenuHierarchyLevelChanged);
        for (Key key : {Key::returnKey, Key::rightArrow, Key::leftArrow, Key::upArrow, Key::downArrow})
            m_vm->handleKeyPress(key);
        runTasks();
        QCOMPARE(levels.count(), 0);
        QCOMPARE(m_vm->selectedItemId(), std::nullopt);

        // A selection that is not in the list counts as none.
        m_vm->setActiveMenuHierarchyLevel(Level::main);
        m_vm->setSelectedItemId(QUuid::createUuid());
        m_vm->handleKeyPress(Key::leftArrow);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::main));
    }

    void leftAndRightWalkTheLevels()
    {
        m_desktop->select(QStringLiteral("context"));
        activate();
        // "Ask AI" leads to the quick actions; "Change Language" to the languages.
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        m_vm->handleKeyPress(Key::rightArrow);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAI));
        m_vm->handleKeyPress(Key::downArrow);
        m_vm->handleKeyPress(Key::downArrow);
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        m_vm->handleKeyPress(Key::returnKey);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::translate));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(Level::translate)));

        m_vm->handleKeyPress(Key::leftArrow);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAI));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(Level::askAI)));
        m_vm->handleKeyPress(Key::leftArrow);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::main));
        m_vm->handleKeyPress(Key::leftArrow);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::nullopt);
        QCOMPARE(m_vm->items(), list(Level::main));
    }

    void whileLoadingOnlyTheCancelEntryAnswers()
    {
        m_vm->setActiveMenuHierarchyLevel(Level::main);
        m_vm->setSendViewState(ViewState::loading());
        const std::optional<QUuid> selected = m_vm->selectedItemId();
        QSignalSpy levels(m_vm.get(), &PromptViewModel::activeMenuHierarchyLevelChanged);
        for (Key key : {Key::returnKey, Key::rightArrow, Key::leftArrow, Key::upArrow, Key::downArrow})
            m_vm->handleKeyPress(key);
        runTasks();
        QCOMPARE(levels.count(), 0);
        QCOMPARE(m_vm->selectedItemId(), selected);

        m_vm->setActiveMenuHierarchyLevel(Level::cancel);
        QTest::ignoreMessage(QtInfoMsg, "🔴 CANCEL CLICKED");
        m_vm->handleKeyPress(Key::returnKey);
        runTasks();
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QVERIFY(m_vm->actionIndicator());
        QCOMPARE(m_vm->actionIndicator()->kind(), PromptViewModel::ActionIndicator::Kind::canceled);
    }

    void completionOnlyRunsTheDefaultEntry()
    {
        QuickActionItem notDefault = list(Level::initial).first();
        notDefault.isDefaultAction = false;
        m_vm->setPrompt(QStringLiteral("hello"));
        m_vm->performQuickAction(notDefault);
        runTasks();
        QCOMPARE(m_vm->sendViewState(), std::nullopt);
        QVERIFY(!m_vm->generateTask());
    }

    void startBlank()
    {
        m_desktop->select(QStringLiteral("context"));
        m_desktop->pasteboard->setUserContent(QStringLiteral("clip"));
        activate();
        QVERIFY(PendingScripts::waitUntilOver());
        m_posted->takeHeights();
        m_vm->setPrompt(QStringLiteral("question"));
        m_vm->setDisablePromptField(true);

        m_vm->startBlank();
        QCOMPARE(m_posted->takeHeights(), QStringList{"120"});
        QCOMPARE(m_vm->viewMode(), ViewMode::minimal);
        QCOMPARE(m_vm->prompt(), QString());
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::empty));
        QVERIFY(m_vm->items().isEmpty());
        QCOMPARE(m_vm->selectedItemId(), std::nullopt);
        QVERIFY(!m_vm->showQuickItemsMenuView());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QVERIFY(!m_vm->disablePromptField());
        QVERIFY(!m_vm->resizedToShowFullView());
        // Left as they were.
        QCOMPARE(m_vm->promptContextMode(), ContextMode::selectedText);
        QVERIFY(m_vm->showTextActions());
        QCOMPARE(m_vm->clipbordText(), QStringLiteral("clip"));

        // Already small: asked for again.
        m_vm->startBlank();
        QCOMPARE(m_posted->takeHeights(), QStringList{"120"});
    }

    void startWithClipboard_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("text") << " some\nclipboard text\n";
        QTest::newRow("blank") << " \n\t \n";
    }

    void startWithClipboard()
    {
        QFETCH(QString, clipboard);
        m_desktop->pasteboard->setUserContent(clipboard);
        activate();
        QVERIFY(PendingScripts::waitUntilOver());
        m_posted->takeHeights();
        m_vm->startWithClipboard();

        if (clipboard.trimmed().isEmpty()) {
            QCOMPARE(m_posted->takeHeights(), QStringList());
            QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAI));
            QCOMPARE(m_vm->items(), list(Level::askAI));
            QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
            QCOMPARE(m_vm->promptContext(), QString());
            QVERIFY(!m_vm->showQuickItemsMenuView());
            QCOMPARE(m_vm->viewMode(), ViewMode::minimal);
            return;
        }
        QCOMPARE(m_posted->takeHeights(), QStringList{"650 centered=false"});
        QCOMPARE(m_vm->promptContext(), clipboard);
        QCOMPARE(m_vm->promptContextMode(), ContextMode::clipboard);
        QVERIFY(m_vm->showTextActions());
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::menuField));
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        QCOMPARE(m_vm->selectedItemId(), firstId(list(Level::askAIWithTextActions)));
        QVERIFY(m_vm->showQuickItemsMenuView());
        QCOMPARE(m_vm->viewMode(), ViewMode::full);
    }

    void clearPrompt()
    {
        activate();
        m_vm->setPrompt(QStringLiteral("abc"));
        m_vm->setPrompt(QStringLiteral("ab"));
        m_vm->setPrompt(QStringLiteral("abc"));
        QCOMPARE(m_vm->viewMode(), ViewMode::minimalWithAskAI);
        m_posted->takeHeights();
        m_vm->clearPrompt();
        QCOMPARE(m_posted->takeHeights(), QStringList{"120"});
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::empty));
        QVERIFY(!m_vm->showQuickItemsMenuView());

        // Shown again once the clipboard read of the first showing has ended.
        QVERIFY(PendingScripts::waitUntilOver());
        m_desktop->select(QStringLiteral("context"));
        activate();
        m_posted->takeHeights();
        m_vm->setPrompt(QStringLiteral("question"));
        m_vm->clearPrompt();
        QCOMPARE(m_vm->prompt(), QString());
        QCOMPARE(m_vm->promptContext(), QStringLiteral("context"));
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        QCOMPARE(m_posted->takeHeights(), QStringList());
    }

    void selectedModelFollowsTheProvider_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("next");
        QTest::newRow("openAI last wraps") << AIProvider::openAI << "gpt-4o-mini"
                                           << "gpt-3.5-turbo";
        QTest::newRow("openAI unknown gives first") << AIProvider::openAI << "no-such-model"
                                                    << "gpt-3.5-turbo";
        QTest::newRow("openAI middle") << AIProvider::openAI << "gpt-4"
                                       << "gpt-4-turbo";
        QTest::newRow("anthropic unknown gives first")
            << AIProvider::anthropic << "x" << AIVendorService::anthropicModels().first().name;
        QTest::newRow("gemini unknown gives first")
            << AIProvider::gemini << "x" << AIVendorService::geminiModels().first().name;
        QTest::newRow("ollama unknown gives first")
            << AIProvider::ollama << "x" << AIVendorService::ollamaModels().first().name;
    }

    void selectedModelFollowsTheProvider()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, stored);
        QFETCH(QString, next);
        Defaults& defaults = Defaults::shared();
        defaults.setActiveAIProvider(provider);
        defaults.setOpenAISelectedModel(QStringLiteral("o"));
        defaults.setAnthropicSelectedModel(QStringLiteral("a"));
        defaults.setGeminiSelectedModel(QStringLiteral("g"));
        defaults.setOllamaSelectedModel(QStringLiteral("l"));
        const auto settingOf = [&](AIProvider p) {
            switch (p) {
            case AIProvider::openAI:
                return defaults.openAISelectedModel();
            case AIProvider::anthropic:
                return defaults.anthropicSelectedModel();
            case AIProvider::gemini:
                return defaults.geminiSelectedModel();
            case AIProvider::ollama:
                return defaults.ollamaSelectedModel();
            }
            return QString();
        };
        const auto setSetting = [&](AIProvider p, const QString& value) {
            switch (p) {
            case AIProvider::openAI:
                return defaults.setOpenAISelectedModel(value);
            case AIProvider::anthropic:
                return defaults.setAnthropicSelectedModel(value);
            case AIProvider::gemini:
                return defaults.setGeminiSelectedModel(value);
            case AIProvider::ollama:
                return defaults.setOllamaSelectedModel(value);
            }
        };
        setSetting(provider, stored);
        QCOMPARE(m_vm->selectedModel(), stored);

        m_vm->selectNextModel();
        QCOMPARE(settingOf(provider), next);
        QCOMPARE(m_vm->selectedModel(), next);
        // The other providers' choices are untouched.
        for (AIProvider other : AIProviders::allCases()) {
            if (other != provider)
                QCOMPARE(settingOf(other).size(), 1);
        }
    }

    void selectNextModelCyclesThroughTheList()
    {
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        Defaults::shared().setOpenAISelectedModel(QStringLiteral("gpt-3.5-turbo"));
        QStringList seen;
        for (qsizetype i = 0; i <= AIVendorService::openAIModels().size(); ++i) {
            seen.append(m_vm->selectedModel());
            m_vm->selectNextModel();
        }
        QCOMPARE(seen,
                 (QStringList{"gpt-3.5-turbo", "gpt-4", "gpt-4-turbo", "gpt-4o", "gpt-4o-mini", "gpt-3.5-turbo"}));
    }

    void hidingResetsButKeepsSizeAndIcon()
    {
        m_desktop->select(QStringLiteral("context"));
        activate();
        m_vm->setPrompt(QStringLiteral("question"));
        m_vm->setActionIndicator(PromptViewModel::ActionIndicator::copied());
        deactivate();
        QCOMPARE(m_vm->prompt(), QString());
        QCOMPARE(m_vm->promptContext(), QString());
        QCOMPARE(m_vm->clipbordText(), QString());
        QCOMPARE(m_vm->promptContextMode(), ContextMode::aiAnswer);
        QCOMPARE(m_vm->focusedField(), std::optional(FocusedField::promptField));
        QCOMPARE(m_vm->actionIndicator().has_value(), false);
        QCOMPARE(m_vm->activeMenuHierarchyLevel(), std::optional(Level::initial));
        QCOMPARE(m_vm->items(), list(Level::initial));
        QVERIFY(!m_vm->showQuickItemsMenuView());
        QVERIFY(!m_vm->showTextActions());
        QCOMPARE(m_vm->frontmostApplication(), QStringLiteral("Unknown"));
        QCOMPARE(m_vm->viewMode(), ViewMode::full);
        QVERIFY(!m_vm->frontmostApplicationIcon().isNull());
    }
};

QTEST_GUILESS_MAIN(PromptViewModelTest)
#include "tst_PromptViewModel.moc"
