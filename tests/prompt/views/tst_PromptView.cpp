#include "FixtureHttpServer.h"
#include "PromptViewFixture.h"
#include "prompt/views/FooterView.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/QuickActionListView.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"
#include "ui/ThreeBounceAnimation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using Level = QuickActionMenuHiearchyLevel;
Q_DECLARE_METATYPE(std::optional<QuickActionMenuHiearchyLevel>)

namespace {

// Remembers the keys that reach a widget (the panel window, behind the view).
class KeyWitness : public QObject
{
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

const QColor kAppColor = QColor::fromRgb(158, 132, 248);

// The user's key, as the panel's window hands it to whatever holds the keyboard.
void press(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

} // namespace

class TestPromptView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateConfig(); }

    void answerArea_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " \n\t \n" << false;
        QTest::newRow("answer") << "  **Answer** text\n" << true;
    }

    void answerArea()
    {
        QFETCH(QString, context);
        QFETCH(bool, shown);
        PromptViewFixture f;
        f.vm.setPromptContext(context);
        QCOMPARE(f.view->answerArea()->isVisibleTo(f.view), shown);
        QVERIFY(f.view->answerArea()->isAncestorOf(f.view->textToSpeechSlot()));
        QVERIFY(f.view->answerArea()->isAncestorOf(f.view->markdownView()));
        if (shown)
            QCOMPARE(f.view->markdownView()->text(), context);
    }

    void stateIcon_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<std::optional<Level>>("level");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QColor>("color");
        const QColor green = SystemColors::color(SystemColor::green);
        const QColor red = SystemColors::color(SystemColor::red);
        const std::optional<Level> none;
        QTest::newRow("loading beats the level")
            << "loading" << std::optional(Level::askAI) << true << false << "dots" << QColor();
        QTest::newRow("back in a submenu")
            << "" << std::optional(Level::translate) << true << false << "back" << QColor();
        QTest::newRow("back on text actions")
            << "" << std::optional(Level::askAIWithTextActions) << false << true << "back" << QColor();
        QTest::newRow("finished answer") << "" << std::optional(Level::main) << true << false << "checkmark" << green;
        QTest::newRow("full on a selection")
            << "" << std::optional(Level::main) << true << true << "wand.and.stars.inverse" << kAppColor;
        QTest::newRow("failed in full") << "error" << std::optional(Level::initial) << true << false << "xmark" << red;
        QTest::newRow("failed while small")
            << "error" << std::optional(Level::initial) << false << false << "wand.and.stars.inverse" << kAppColor;
        QTest::newRow("idle and small") << "" << none << false << false << "wand.and.stars.inverse" << kAppColor;
    }

    void stateIcon()
    {
        QFETCH(QString, state);
        QFETCH(std::optional<Level>, level);
        QFETCH(bool, full);
        QFETCH(bool, selection);
        QFETCH(QString, expected);
        QFETCH(QColor, color);
        PromptViewFixture f;
        f.vm.setActiveMenuHierarchyLevel(level);
        if (full)
            f.vm.setViewMode(PromptViewModel::ViewMode::full);
        if (selection)
            f.vm.setPromptContextMode(PromptViewModel::ContextMode::selectedText);
        if (state == QLatin1String("loading"))
            f.vm.setSendViewState(ViewState::loading());
        else if (state == QLatin1String("error"))
            f.vm.setSendViewState(ViewState::error());

        QCOMPARE(f.view->loadingIndicator()->isVisibleTo(f.view), expected == QLatin1String("dots"));
        QCOMPARE(f.view->backButton()->isVisibleTo(f.view), expected == QLatin1String("back"));
        const bool icon = expected != QLatin1String("dots") && expected != QLatin1String("back");
        QCOMPARE(f.view->stateIcon()->isVisibleTo(f.view), icon);
        if (icon) {
            QCOMPARE(f.view->stateIcon()->systemName(), expected);
            QCOMPARE(f.view->stateIcon()->color(), color);
            QCOMPARE(f.view->stateIcon()->containerSize(), 20.0);
            QCOMPARE(f.view->stateIcon()->imageSize(), 16.0);
        }
        if (expected == QLatin1String("dots"))
            QCOMPARE(f.view->loadingIndicator()->size(), QSize(20, 20));
    }

    void backButtonClimbsOneLevel_data()
    {
        QTest::addColumn<Level>("from");
        QTest::addColumn<Level>("to");
        QTest::newRow("askAI") << Level::askAI << Level::main;
        QTest::newRow("text actions") << Level::askAIWithTextActions << Level::main;
        QTest::newRow("translate") << Level::translate << Level::askAI;
        QTest::newRow("developer utilities") << Level::developerUtilities << Level::askAI;
    }

    void backButtonClimbsOneLevel()
    {
        QFETCH(Level, from);
        QFETCH(Level, to);
        PromptViewFixture f;
        f.vm.setActiveMenuHierarchyLevel(from);
        f.view->backButton()->click();
        QTRY_COMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(to));
        QCOMPARE(f.vm.items(), f.vm.menuHiearchy().at(to));
        QCOMPARE(f.vm.selectedItemId(), std::optional(f.vm.items().first().id));
    }

    void statusBadge_data()
    {
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("none") << "" << QString() << QColor();
        QTest::newRow("copied") << "copied"
                                << "Copied" << SystemColors::color(SystemColor::systemGreen);
        QTest::newRow("canceled") << "canceled"
                                  << "Canceled" << SystemColors::color(SystemColor::systemGray);
        QTest::newRow("provider error") << "provider" << ServiceError::missingAPIKey().errorDescription()
                                        << SystemColors::color(SystemColor::systemRed);
        QTest::newRow("other error") << "other" << QString() << QColor();
    }

    void statusBadge()
    {
        QFETCH(QString, indicator);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        PromptViewFixture f;
        if (indicator == QLatin1String("copied"))
            f.vm.setActionIndicator(PromptViewModel::ActionIndicator::copied());
        else if (indicator == QLatin1String("canceled"))
            f.vm.setActionIndicator(PromptViewModel::ActionIndicator::canceled());
        else if (indicator == QLatin1String("provider"))
            f.vm.setActionIndicator(PromptViewModel::ActionIndicator::error(ServiceError::missingAPIKey()));
        else if (indicator == QLatin1String("other"))
            f.vm.setActionIndicator(PromptViewModel::ActionIndicator::error(std::runtime_error("disk full")));
        QCOMPARE(f.view->statusBadge()->isVisibleTo(f.view), !text.isEmpty());
        if (text.isEmpty())
            return;
        QVERIFY(!text.isEmpty());
        QCOMPARE(f.view->statusBadgeText()->text(), text);
        QCOMPARE(f.view->statusBadgeText()->palette().color(QPalette::WindowText), color);
        QCOMPARE(f.view->statusBadge()->color(), color);
        QCOMPARE(f.view->statusBadge()->padding(), 4.0);
        QCOMPARE(f.view->statusBadgeIcon()->color(), color);
    }

    void promptFieldAndClearButton()
    {
        PromptViewFixture f;
        QLineEdit* field = f.view->promptField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Ask AI to .."));
        QVERIFY(!f.view->clearButton()->isVisibleTo(f.view));
        QTest::keyClicks(field, QStringLiteral("a"));
        QCOMPARE(f.vm.prompt(), QStringLiteral("a"));
        QVERIFY(f.view->clearButton()->isVisibleTo(f.view));
        QTest::keyClicks(field, QStringLiteral("bc"));
        QCOMPARE(f.vm.prompt(), QStringLiteral("abc"));

        f.vm.setSendViewState(ViewState::loading());
        QVERIFY(!field->isEnabled());
        QVERIFY(!f.view->clearButton()->isEnabled());
        QVERIFY(f.view->clearButton()->isVisibleTo(f.view));
        f.vm.setSendViewState(std::nullopt);
        QVERIFY(field->isEnabled());
        f.vm.setDisablePromptField(true);
        QVERIFY(!field->isEnabled());
        QVERIFY(!f.view->clearButton()->isEnabled());
        f.vm.setDisablePromptField(false);

        f.view->clearButton()->click();
        QTRY_COMPARE(f.vm.prompt(), QString());
        QCOMPARE(field->text(), QString());
        QVERIFY(!f.view->clearButton()->isVisibleTo(f.view));
    }

    void rowTitles_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::newRow("insert fills the application") << Level::main << 2 << "Insert in TextEdit";
        QTest::newRow("initial quotes the prompt") << Level::initial << 0 << "Ask AI \"hello there\"";
        QTest::newRow("cancel quotes the prompt") << Level::cancel << 0 << "Cancel generating \"hello there\"";
        QTest::newRow("other levels plain") << Level::askAI << 0 << "Fix spelling and grammar";
        QTest::newRow("copy plain") << Level::main << 1 << "Copy to clipboard";
    }

    void rowTitles()
    {
        QFETCH(Level, level);
        QFETCH(int, index);
        QFETCH(QString, title);
        PromptViewFixture f;
        f.vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        f.vm.setPrompt(QStringLiteral("hello there"));
        f.showLevel(level);
        QVERIFY(f.row(index));
        QCOMPARE(f.row(index)->titleText(), title);
    }

    void formatOnlyOnTheInsertEntry()
    {
        PromptViewFixture f;
        f.vm.setFrontmostApplication(QStringLiteral("Mail"));
        f.showLevel(Level::main);
        QuickActionItem other = f.vm.menuHiearchy().at(Level::main).at(1);
        other.title = QStringLiteral("Send to %@");
        QuickActionItem insert = f.vm.menuHiearchy().at(Level::main).at(2);
        f.vm.setItems({other, insert});
        QCOMPARE(f.row(0)->titleText(), QStringLiteral("Send to %@"));
        QCOMPARE(f.row(1)->titleText(), QStringLiteral("Insert in Mail"));
    }

    void rowTrailingControls_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("run");
        QTest::addColumn<QColor>("actionIcon"); // invalid: none shown
        const QColor white(Qt::white);
        const QColor label = SystemColors::color(SystemColor::label);
        QTest::newRow("initial entry selected") << Level::initial << 0 << 0 << true << true << white;
        QTest::newRow("main Ask AI selected") << Level::main << 0 << 0 << true << false << white;
        QTest::newRow("regenerate selected") << Level::main << 3 << 3 << true << false << white;
        QTest::newRow("copy selected") << Level::main << 1 << 1 << false << false << white;
        QTest::newRow("copy not selected") << Level::main << 0 << 1 << false << false << QColor();
        QTest::newRow("text actions Ask AI selected")
            << Level::askAIWithTextActions << 0 << 0 << false << false << white;
        QTest::newRow("submenu not selected") << Level::askAI << 0 << 2 << false << false << label;
    }

    void rowTrailingControls()
    {
        QFETCH(Level, level);
        QFETCH(int, selected);
        QFETCH(int, index);
        QFETCH(bool, tab);
        QFETCH(bool, run);
        QFETCH(QColor, actionIcon);
        PromptViewFixture f;
        f.showLevel(level);
        f.vm.setSelectedItemId(f.vm.items().at(selected).id);
        QuickActionItemRow* row = f.row(index);
        QCOMPARE(row->selected(), selected == index);
        QCOMPARE(row->tabButton() != nullptr, tab);
        QCOMPARE(row->runLabel() != nullptr, run);
        QCOMPARE(row->actionIconView() != nullptr, actionIcon.isValid());
        if (actionIcon.isValid())
            QCOMPARE(row->actionIconView()->color(), actionIcon);
        QCOMPARE(row->backgroundColor(), selected == index ? kAppColor : QColor(Qt::transparent));
        QCOMPARE(row->titleColor(), selected == index ? QColor(Qt::white) : SystemColors::color(SystemColor::label));
    }

    void noSelectionHighlightsNoRow()
    {
        PromptViewFixture f;
        f.showLevel(Level::askAI);
        f.vm.setSelectedItemId(std::nullopt);
        for (QuickActionItemRow* row : f.view->rows())
            QVERIFY(!row->selected() && row->backgroundColor().alpha() == 0);
    }

    void loadingLeavesOnlyCancel_data()
    {
        QTest::addColumn<Level>("level");
        QTest::newRow("waiting for the first chunk") << Level::cancel;
        QTest::newRow("streaming") << Level::main;
    }

    void loadingLeavesOnlyCancel()
    {
        QFETCH(Level, level);
        PromptViewFixture f;
        f.showLevel(level);
        f.vm.setSendViewState(ViewState::loading());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const QColor gray = SystemColors::color(SystemColor::gray);
        for (QuickActionItemRow* row : f.view->rows()) {
            const bool cancel = row->item().behavior == QuickActionItemBehavior::cancel;
            QCOMPARE(row->isEnabled(), cancel);
            QCOMPARE(row->titleColor(),
                     row->selected() ? (cancel ? QColor(Qt::white) : gray) : SystemColors::color(SystemColor::label));
        }
        if (level == Level::main) {
            const std::optional<QUuid> before = f.vm.selectedItemId();
            QTest::mouseClick(f.row(1), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(f.vm.selectedItemId(), before);
        }
    }

    void tapRunsTheEntry()
    {
        PromptViewFixture f;
        f.showLevel(Level::askAI);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QuickActionItemRow* language = f.row(2);
        QCOMPARE(language->item().child, std::optional(Level::translate));
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        QTest::mouseClick(language, Qt::LeftButton);
        QCOMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::translate));
    }

    // The tap opens a submenu, whose new rows replace the tapped one: the tapped row lives until its own
    // signal has returned, and only the new rows are on screen.
    void tapThatReplacesTheRowsLetsTheRowFinish()
    {
        PromptViewFixture f;
        f.showLevel(Level::askAI);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QuickActionItemRow* language = f.row(2);
        QPointer<QWidget> slot = language->parentWidget();
        bool afterTheView = false;
        bool aliveAfterTheView = false;
        connect(language, &QuickActionItemRow::tapped, language, [&] {
            afterTheView = true;
            aliveAfterTheView = !slot.isNull() && slot->isHidden();
        });
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        QTest::mouseClick(language, Qt::LeftButton);
        QVERIFY(afterTheView);
        QVERIFY(aliveAfterTheView);
        QCOMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::translate));
        QCOMPARE(f.view->rows().size(), f.vm.items().size());
        QCOMPARE(f.row(0)->item().id, f.vm.items().first().id);
        QTRY_VERIFY(slot.isNull());
    }

    void listKeys()
    {
        PromptViewFixture f;
        f.showLevel(Level::askAI);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setFocusedField(FocusedField::menuField);
        QuickActionListView* list = f.view->menuField();
        QTRY_VERIFY(list->hasFocus());
        const QList<QuickActionItem> items = f.vm.items();

        QTest::keyClick(list, Qt::Key_Up);
        QCoreApplication::processEvents();
        QCOMPARE(f.vm.selectedItemId(), std::optional(items.at(0).id));
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(f.vm.selectedItemId(), std::optional(items.at(1).id));
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(f.vm.selectedItemId(), std::optional(items.at(2).id));
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::translate));
        QTest::keyClick(list, Qt::Key_Left);
        QTRY_COMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::askAI));
        QCOMPARE(f.vm.selectedItemId(), std::optional(items.at(0).id));
        QTest::keyClick(list, Qt::Key_Down, Qt::NoModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::NoModifier);
        QTRY_COMPARE(f.vm.selectedItemId(), std::optional(items.at(2).id));
        QTest::ignoreMessage(QtInfoMsg, "🔴 Unhandled behavior: subMenu");
        QTest::keyClick(list, Qt::Key_Right);
        QTRY_COMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::translate));
    }

    void selectedRowIsScrolledToTheMiddle()
    {
        PromptViewFixture f;
        f.showLevel(Level::developerUtilities);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QuickActionListView* list = f.view->menuField();
        f.vm.setSelectedItemId(f.vm.items().at(12).id);
        QuickActionItemRow* row = f.row(12);
        // Four whole rows in view; the selected one as near the middle as whole rows allow.
        QCOMPARE(list->height(), 200);
        QCOMPARE(list->viewport()->height(), 4 * QuickActionListView::kRowHeight);
        const QRect slot(row->parentWidget()->mapTo(list->viewport(), QPoint()), row->parentWidget()->size());
        QVERIFY(list->viewport()->rect().contains(slot));
        QVERIFY2(qAbs(slot.center().y() - list->viewport()->height() / 2) <= QuickActionListView::kRowHeight / 2 + 1,
                 qPrintable(QString::number(slot.center().y())));
    }

    void escapeCancelsAndIsNotConsumed_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::newRow("in the list") << true;
        QTest::newRow("in the prompt field") << false;
    }

    void escapeCancelsAndIsNotConsumed()
    {
        QFETCH(bool, fromList);
        PromptViewFixture f;
        KeyWitness witness;
        f.window->installEventFilter(&witness);
        f.showLevel(Level::main);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setFocusedField(fromList ? FocusedField::menuField : FocusedField::promptField);
        QWidget* target = fromList ? static_cast<QWidget*>(f.view->menuField()) : f.view->promptField();
        QTRY_VERIFY(target->hasFocus());
        if (fromList)
            f.vm.setDisablePromptField(true);

        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(witness.keys.contains(Qt::Key_Escape));
        QTRY_COMPARE(f.vm.focusedField(), std::optional(FocusedField::promptField));
        QVERIFY(!f.vm.disablePromptField());
        QTRY_VERIFY(f.view->promptField()->hasFocus());
    }

    void escapeStillWorksWhenTheFieldIsDisabled()
    {
        PromptViewFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setFocusedField(FocusedField::promptField);
        QTRY_VERIFY(f.view->promptField()->hasFocus());
        // Loading with the list hidden: the field goes grey and nothing else can take the keyboard.
        f.vm.setSendViewState(ViewState::loading());
        QVERIFY(!f.view->promptField()->isEnabled());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus == f.view || f.view->isAncestorOf(focus));
        f.vm.setDisablePromptField(true);
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!f.vm.disablePromptField());
        QCOMPARE(f.vm.focusedField(), std::optional(FocusedField::promptField));
    }

    void tabSelectsTheNextModelOnlyWhereOffered()
    {
        PromptViewFixture f;
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        Defaults::shared().setOpenAISelectedModel(QStringLiteral("gpt-4o-mini"));
        f.showLevel(Level::askAIWithTextActions);
        f.vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setFocusedField(FocusedField::menuField);
        QTRY_VERIFY(f.view->menuField()->hasFocus());

        // The first text action cannot switch models: Tab does nothing, not even move the focus.
        QTest::keyClick(f.view->menuField(), Qt::Key_Tab);
        QCOMPARE(Defaults::shared().openAISelectedModel(), QStringLiteral("gpt-4o-mini"));
        QVERIFY(f.view->menuField()->hasFocus());

        f.showLevel(Level::main);
        QVERIFY(f.row(0)->tabButton());
        QTest::keyClick(f.view->menuField(), Qt::Key_Tab);
        QCOMPARE(Defaults::shared().openAISelectedModel(), QStringLiteral("gpt-3.5-turbo"));
        QCOMPARE(f.view->footer()->modelName()->text(), QStringLiteral("gpt-3.5-turbo"));
    }

    void focusFollowsTheModelBothWays()
    {
        PromptViewFixture f;
        f.showLevel(Level::askAI);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setFocusedField(FocusedField::menuField);
        QTRY_VERIFY(f.view->menuField()->hasFocus());
        f.vm.setFocusedField(FocusedField::promptField);
        QTRY_VERIFY(f.view->promptField()->hasFocus());
        // The user clicks into the list.
        QTest::mouseClick(f.view->menuField()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        f.view->menuField()->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(f.vm.focusedField(), std::optional(FocusedField::menuField));
    }

    void oneReturnRunsTheEntryAfterAFailure_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("server down, then started") << true;
        QTest::newRow("error reply") << false;
    }

    void oneReturnRunsTheEntryAfterAFailure()
    {
        QFETCH(bool, serverDown);
        FixtureHttpServer server;
        QVERIFY(server.listen());
        PromptViewFixture f;
        Defaults& defaults = Defaults::shared();
        defaults.setActiveAIProvider(AIProvider::ollama);
        defaults.setOllamaServerURL(serverDown
                                        ? QStringLiteral("http://127.0.0.1:%1").arg(FixtureHttpServer::closedPort())
                                        : server.url().toString());
        defaults.setOllamaSelectedModel(QStringLiteral("llama3"));
        f.desktop->select(QStringLiteral("Their going home."));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.appState.setActivationState(AppState::AppActivationState::activated);
        QTRY_COMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::askAIWithTextActions));
        QTRY_VERIFY(f.view->menuField()->hasFocus());

        // "Fix spelling and grammar", below the entry that asks about the selection, fails.
        if (!serverDown)
            server.enqueue(
                FixtureHttpServer::Reply::body(500, "application/json", "{\"error\":\"the model crashed\"}"));
        press(f.window.get(), Qt::Key_Down);
        press(f.window.get(), Qt::Key_Return);
        QTRY_COMPARE(f.vm.sendViewState(), std::optional(ViewState::error()));
        QCOMPARE(f.view->statusBadgeText()->text(), QStringLiteral("Unreachable"));
        QCOMPARE(f.vm.activeMenuHierarchyLevel(), std::optional(Level::initial));
        const qsizetype before = server.requests().size();

        defaults.setOllamaServerURL(server.url().toString());
        server.enqueue(FixtureHttpServer::Reply::body(200,
                                                      "application/x-ndjson",
                                                      "{\"model\":\"llama3\",\"created_at\":\"2024-05-01T10:00:00Z\","
                                                      "\"message\":{\"role\":\"assistant\",\"content\":\"They're\"},"
                                                      "\"done\":true}\n"));
        press(f.window.get(), Qt::Key_Return);
        // The answer is in: the request it came from was the only one.
        QTRY_COMPARE(f.vm.promptContext(), QStringLiteral("They're"));
        QCOMPARE(server.requests().size(), before + 1);
        // The stream's end comes after its last part.
        QTRY_COMPARE(f.vm.sendViewState(), std::nullopt);
    }

    void activationReachesTheModel()
    {
        PromptViewFixture f;
        f.desktop->pasteboard->setString(QStringLiteral("copied words"));
        f.appState.setActivationState(AppState::AppActivationState::activated);
        QTRY_COMPARE(f.vm.frontmostApplication(), QStringLiteral("TextEdit"));
        QTRY_COMPARE(f.vm.clipbordText(), QStringLiteral("copied words"));
        QVERIFY(f.view->footer()->isVisibleTo(f.view));
        QCOMPARE(f.view->footer()->applicationName()->text(), QStringLiteral("TextEdit"));
        QVERIFY(f.view->footer()->startWithButton()->isVisibleTo(f.view));

        f.appState.setActivationState(AppState::AppActivationState::deactivated);
        QTRY_COMPARE(f.vm.frontmostApplication(), QStringLiteral("Unknown"));
        QCOMPARE(f.vm.clipbordText(), QString());
    }
};

QTEST_MAIN(TestPromptView)
#include "tst_PromptView.moc"
