#pragma once

// The state of the prompt panel and everything the panel does: sizing, the quick-action menu, key
// navigation, answer generation, copy and insert. QtCore only; the views (src/prompt/views) bind to
// the properties below and call the operations by these names.
//
// Conventions the views rely on:
// - Every property has a notify signal. Assigning `prompt` runs promptDidChange() each time (also
//   with an equal value), assigning `viewMode` runs resizeForViewMode() each time, and assigning a new
//   `activeMenuHierarchyLevel` loads that level's list.
// - Work described as "a new task" (quick actions that send requests, key presses, the generation itself)
//   is queued on the event loop and runs after the current event, in order.
// - Panel heights are asked for through the "ResizePromptWindow" notification; "ClosePromptWindow" is
//   posted before an answer is inserted.
// - Showing the panel reads the selection at once when Accessibility can tell it; otherwise that goes on
//   in the background, from the window the panel was opened over, and its result is applied later: not
//   once the panel was hidden or shown again (the read ends then), nor once the user has begun to type or
//   chosen something. The clipboard's text is always read in the background (its owner may be stopped)
//   and fills `clipbordText` when it arrives, unless the panel was hidden or shown again meanwhile.

#include "accessibility/ActiveApp.h"
#include "accessibility/PasteboardTextRead.h"
#include "aiservice/AIVendorService.h"
#include "prompt/FocusedField.h"
#include "prompt/GenerationTask.h"
#include "prompt/QuickActionMenu.h"
#include "settings/Default.h"
#include "signals/AppState.h"
#include "signals/ViewState.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <any>
#include <functional>
#include <memory>
#include <optional>

class PromptViewModel : public QObject
{
    Q_OBJECT

public:
    enum class ViewMode
    {
        minimal,
        minimalWithAskAI,
        full,
    };
    Q_ENUM(ViewMode)

    enum class ContextMode
    {
        selectedText,
        clipboard,
        aiAnswer,
    };
    Q_ENUM(ContextMode)

    // The transient status shown in the prompt row.
    class ActionIndicator
    {
    public:
        enum class Kind
        {
            error,
            copied,
            canceled,
        };

        static ActionIndicator error(std::any error) { return ActionIndicator(Kind::error, std::move(error)); }
        static ActionIndicator copied() { return ActionIndicator(Kind::copied); }
        static ActionIndicator canceled() { return ActionIndicator(Kind::canceled); }

        Kind kind() const { return m_kind; }
        const std::any& errorValue() const { return m_error; }
        // The carried error when it is a provider error (the only kind whose description is shown).
        const ServiceError* serviceError() const { return std::any_cast<ServiceError>(&m_error); }

    private:
        explicit ActionIndicator(Kind kind, std::any error = {})
            : m_kind(kind)
            , m_error(std::move(error))
        { }

        Kind m_kind;
        std::any m_error;
    };

    // The keys the quick-action list reacts to.
    enum class KeyPress
    {
        returnKey,
        upArrow,
        downArrow,
        leftArrow,
        rightArrow,
    };
    Q_ENUM(KeyPress)

    // Panel heights of the three view modes, in logical pixels.
    static double height(ViewMode mode);

    // Published state, in declaration order.
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(
        ContextMode promptContextMode READ promptContextMode WRITE setPromptContextMode NOTIFY promptContextModeChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString promptContext READ promptContext WRITE setPromptContext NOTIFY promptContextChanged)
    Q_PROPERTY(QString clipbordText READ clipbordText WRITE setClipbordText NOTIFY clipbordTextChanged)
    Q_PROPERTY(
        std::optional<ViewState> sendViewState READ sendViewState WRITE setSendViewState NOTIFY sendViewStateChanged)
    Q_PROPERTY(
        std::optional<FocusedField> focusedField READ focusedField WRITE setFocusedField NOTIFY focusedFieldChanged)
    Q_PROPERTY(std::optional<PromptViewModel::ActionIndicator> actionIndicator READ actionIndicator WRITE
                   setActionIndicator NOTIFY actionIndicatorChanged)
    Q_PROPERTY(QString frontmostApplication READ frontmostApplication WRITE setFrontmostApplication NOTIFY
                   frontmostApplicationChanged)
    // A null image: no icon.
    Q_PROPERTY(QImage frontmostApplicationIcon READ frontmostApplicationIcon WRITE setFrontmostApplicationIcon NOTIFY
                   frontmostApplicationIconChanged)
    Q_PROPERTY(bool resizedToShowFullView READ resizedToShowFullView WRITE setResizedToShowFullView NOTIFY
                   resizedToShowFullViewChanged)
    Q_PROPERTY(bool resizedToShowOnlyAskAIMenu READ resizedToShowOnlyAskAIMenu WRITE setResizedToShowOnlyAskAIMenu
                   NOTIFY resizedToShowOnlyAskAIMenuChanged)
    Q_PROPERTY(bool showTextActions READ showTextActions WRITE setShowTextActions NOTIFY showTextActionsChanged)
    Q_PROPERTY(
        bool disablePromptField READ disablePromptField WRITE setDisablePromptField NOTIFY disablePromptFieldChanged)
    Q_PROPERTY(bool showQuickItemsMenuView READ showQuickItemsMenuView WRITE setShowQuickItemsMenuView NOTIFY
                   showQuickItemsMenuViewChanged)
    Q_PROPERTY(
        std::optional<QUuid> selectedItemId READ selectedItemId WRITE setSelectedItemId NOTIFY selectedItemIdChanged)
    Q_PROPERTY(QList<QuickActionItem> items READ items WRITE setItems NOTIFY itemsChanged)
    // Not published by the model itself; announced all the same so the rows and the back button follow it.
    Q_PROPERTY(std::optional<QuickActionMenuHiearchyLevel> activeMenuHierarchyLevel READ activeMenuHierarchyLevel WRITE
                   setActiveMenuHierarchyLevel NOTIFY activeMenuHierarchyLevelChanged)

    explicit PromptViewModel(AIVendorService* aiService, QObject* parent = nullptr);
    ~PromptViewModel() override;

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode viewMode);
    ContextMode promptContextMode() const { return m_promptContextMode; }
    void setPromptContextMode(ContextMode mode);
    QString prompt() const { return m_prompt; }
    void setPrompt(QString prompt);
    QString promptContext() const { return m_promptContext; }
    void setPromptContext(QString context);
    QString clipbordText() const { return m_clipbordText; }
    void setClipbordText(QString text);
    std::optional<ViewState> sendViewState() const { return m_sendViewState; }
    void setSendViewState(std::optional<ViewState> state);
    std::optional<FocusedField> focusedField() const { return m_focusedField; }
    void setFocusedField(std::optional<FocusedField> field);
    std::optional<ActionIndicator> actionIndicator() const { return m_actionIndicator; }
    void setActionIndicator(std::optional<ActionIndicator> indicator);
    QString frontmostApplication() const { return m_frontmostApplication; }
    void setFrontmostApplication(QString name);
    QImage frontmostApplicationIcon() const { return m_frontmostApplicationIcon; }
    void setFrontmostApplicationIcon(QImage icon);
    bool resizedToShowFullView() const { return m_resizedToShowFullView; }
    void setResizedToShowFullView(bool value);
    bool resizedToShowOnlyAskAIMenu() const { return m_resizedToShowOnlyAskAIMenu; }
    void setResizedToShowOnlyAskAIMenu(bool value);
    bool showTextActions() const { return m_showTextActions; }
    void setShowTextActions(bool value);
    bool disablePromptField() const { return m_disablePromptField; }
    void setDisablePromptField(bool value);
    bool showQuickItemsMenuView() const { return m_showQuickItemsMenuView; }
    void setShowQuickItemsMenuView(bool value);
    std::optional<QUuid> selectedItemId() const { return m_selectedItemId; }
    void setSelectedItemId(std::optional<QUuid> id);
    QList<QuickActionItem> items() const { return m_items; }
    void setItems(QList<QuickActionItem> items);

    // The whole quick-action table, built once.
    const QuickActionMenuTable& menuHiearchy() const { return m_menuHiearchy; }
    std::optional<QuickActionMenuHiearchyLevel> activeMenuHierarchyLevel() const { return m_activeMenuHierarchyLevel; }
    // A value other than the current one (absent counts as a value) loads that level's list.
    void setActiveMenuHierarchyLevel(std::optional<QuickActionMenuHiearchyLevel> level);

    bool firstChunkReceived() const { return m_firstChunkReceived; }
    // The generation started last; it stays here after it ends, until a reset. Escape cancels it.
    const std::shared_ptr<GenerationTask>& generateTask() const { return m_generateTask; }
    AIVendorService* aiService() const { return m_aiService; }

    // Sizing and state.
    void resizeForViewMode();
    void loadMenuItems(std::optional<QuickActionMenuHiearchyLevel> level);
    void reset();
    void activationStateDidChange(AppState::AppActivationState state);
    void resizeToFullView(bool centered, double height);
    void promptDidChange(const QString& prompt);
    void updateViewModeForPrompt(const QString& prompt);
    QString selectedModel() const;
    void selectNextModel();

    // Answer generation.
    void generate(const QString& instructions);
    void appendAnswerChunk(const QString& text);
    void answerDidFinish();
    void answerDidFail(const ServiceError& error);
    void cancelGeneration();
    void copyAnswer();
    void insertAnswer();

    // Quick actions and keys.
    void performQuickAction(const QuickActionItem& item);
    void askAI();
    void runQuickPrompt(const QuickActionItem& item);
    void changeTone(const QuickActionItem& item);
    void translate(const QuickActionItem& item);
    void regenerate();
    void goBack();
    void handleKeyPress(KeyPress key);
    // Escape anywhere in the panel: cancels the generation started last (if any) and gives the keyboard
    // back to an editable prompt field.
    void handleEscape();
    void clearPrompt();
    // The text of a paste into the prompt field (the clipboard's, or for a middle click the highlighted
    // text), read in the background: its owner may be a stopped program. insert gets it on the GUI thread,
    // unless there is none or the panel has been hidden or shown again meanwhile.
    void pasteText(PasteSource source, std::function<void(const QString&)> insert);
    void startWithClipboard();
    void startBlank();

Q_SIGNALS:
    void viewModeChanged();
    void promptContextModeChanged();
    void promptChanged();
    void promptContextChanged();
    void clipbordTextChanged();
    void sendViewStateChanged();
    void focusedFieldChanged();
    void actionIndicatorChanged();
    void frontmostApplicationChanged();
    void frontmostApplicationIconChanged();
    void resizedToShowFullViewChanged();
    void resizedToShowOnlyAskAIMenuChanged();
    void showTextActionsChanged();
    void disablePromptFieldChanged();
    void showQuickItemsMenuViewChanged();
    void selectedItemIdChanged();
    void itemsChanged();
    void activeMenuHierarchyLevelChanged();

private:
    bool generationRunning() const;
    void readClipboardAndSelection(quint64 activation);
    void showSelection(const QString& selection);
    bool userHasStarted() const;
    void handleStreamElement(const StreamElement& element);
    void runKeyPress(KeyPress key);
    void actOnKey(KeyPress key, const QuickActionItem& item);
    // A task on the event loop that stops when the model goes away.
    template <typename Work>
    void startTask(Work work);

    ViewMode m_viewMode = ViewMode::minimal;
    ContextMode m_promptContextMode = ContextMode::aiAnswer;
    QString m_prompt;
    QString m_promptContext;
    QString m_clipbordText;
    std::optional<ViewState> m_sendViewState;
    std::optional<FocusedField> m_focusedField;
    std::optional<ActionIndicator> m_actionIndicator;
    QString m_frontmostApplication;
    QImage m_frontmostApplicationIcon;
    bool m_resizedToShowFullView = false;
    bool m_resizedToShowOnlyAskAIMenu = false;
    bool m_showTextActions = false;
    bool m_disablePromptField = false;
    bool m_showQuickItemsMenuView = false;
    std::optional<QUuid> m_selectedItemId;
    QList<QuickActionItem> m_items;
    const QuickActionMenuTable m_menuHiearchy;
    std::optional<QuickActionMenuHiearchyLevel> m_activeMenuHierarchyLevel;
    const Default<AIProvider> m_activeAIProvider{DefaultsKeyPath::activeAIProvider};
    const Default<bool> m_autoInsertInAppEnabled{DefaultsKeyPath::autoInsertInAppEnabled};
    bool m_firstChunkReceived = false;
    // Counts the activation changes: a selection read for an earlier one is dropped.
    quint64 m_activation = 0;
    // The window the panel was opened over, and the read of its selection.
    quint64 m_selectionWindow = 0;
    ActiveApp::SelectionRead m_selectionRead;
    // The clipboard's text for the footer, read with the panel up; its answer is dropped once the panel has
    // been hidden or shown again.
    PasteboardTextRead m_clipboardRead;
    std::shared_ptr<GenerationTask> m_generateTask;
    AIVendorService* const m_aiService;
};

Q_DECLARE_METATYPE(PromptViewModel::ActionIndicator)
