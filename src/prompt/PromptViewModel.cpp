#include "prompt/PromptViewModel.h"

#include "accessibility/ActiveApp.h"
#include "accessibility/PasteboardTextRead.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "prompt/AnswerStream.h"
#include "prompt/PromptLength.h"
#include "prompt/QuickActionNavigation.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

using Level = QuickActionMenuHiearchyLevel;
using Behavior = QuickActionItemBehavior;

namespace {

template <typename T>
bool assign(T& member, T value)
{
    if (member == value)
        return false;
    member = std::move(value);
    return true;
}

} // namespace

double PromptViewModel::height(ViewMode mode)
{
    switch (mode) {
    case ViewMode::minimal:
        return 120;
    case ViewMode::minimalWithAskAI:
        return 188;
    case ViewMode::full:
        return 650;
    }
    return 120;
}

PromptViewModel::PromptViewModel(AIVendorService* aiService, QObject* parent)
    : QObject(parent)
    , m_menuHiearchy(makeDefaultQuickActionMenu())
    , m_aiService(aiService)
{
    // The initial list is on screen although no level is active yet.
    loadMenuItems(Level::initial);
    // The subscription to `prompt` delivers the current value at once; setPrompt delivers the rest.
    promptDidChange(m_prompt);
}

PromptViewModel::~PromptViewModel()
{
    if (m_generateTask)
        m_generateTask->cancel();
}

// Properties

void PromptViewModel::setViewMode(ViewMode viewMode)
{
    if (assign(m_viewMode, viewMode))
        Q_EMIT viewModeChanged();
    resizeForViewMode();
}

void PromptViewModel::setPromptContextMode(ContextMode mode)
{
    if (assign(m_promptContextMode, mode))
        Q_EMIT promptContextModeChanged();
}

void PromptViewModel::setPrompt(QString prompt)
{
    if (assign(m_prompt, prompt))
        Q_EMIT promptChanged();
    promptDidChange(prompt);
}

void PromptViewModel::setPromptContext(QString context)
{
    if (assign(m_promptContext, std::move(context)))
        Q_EMIT promptContextChanged();
}

void PromptViewModel::setClipbordText(QString text)
{
    if (assign(m_clipbordText, std::move(text)))
        Q_EMIT clipbordTextChanged();
}

void PromptViewModel::setSendViewState(std::optional<ViewState> state)
{
    if (assign(m_sendViewState, std::move(state)))
        Q_EMIT sendViewStateChanged();
}

void PromptViewModel::setFocusedField(std::optional<FocusedField> field)
{
    if (assign(m_focusedField, field))
        Q_EMIT focusedFieldChanged();
}

void PromptViewModel::setActionIndicator(std::optional<ActionIndicator> indicator)
{
    // Indicators carry errors that cannot be compared: every assignment is announced.
    m_actionIndicator = std::move(indicator);
    Q_EMIT actionIndicatorChanged();
}

void PromptViewModel::setFrontmostApplication(QString name)
{
    if (assign(m_frontmostApplication, std::move(name)))
        Q_EMIT frontmostApplicationChanged();
}

void PromptViewModel::setFrontmostApplicationIcon(QImage icon)
{
    m_frontmostApplicationIcon = std::move(icon);
    Q_EMIT frontmostApplicationIconChanged();
}

void PromptViewModel::setResizedToShowFullView(bool value)
{
    if (assign(m_resizedToShowFullView, value))
        Q_EMIT resizedToShowFullViewChanged();
}

void PromptViewModel::setResizedToShowOnlyAskAIMenu(bool value)
{
    if (assign(m_resizedToShowOnlyAskAIMenu, value))
        Q_EMIT resizedToShowOnlyAskAIMenuChanged();
}

void PromptViewModel::setShowTextActions(bool value)
{
    if (assign(m_showTextActions, value))
        Q_EMIT showTextActionsChanged();
}

void PromptViewModel::setDisablePromptField(bool value)
{
    if (assign(m_disablePromptField, value))
        Q_EMIT disablePromptFieldChanged();
}

void PromptViewModel::setShowQuickItemsMenuView(bool value)
{
    if (assign(m_showQuickItemsMenuView, value))
        Q_EMIT showQuickItemsMenuViewChanged();
}

void PromptViewModel::setSelectedItemId(std::optional<QUuid> id)
{
    if (assign(m_selectedItemId, id))
        Q_EMIT selectedItemIdChanged();
}

void PromptViewModel::setItems(QList<QuickActionItem> items)
{
    if (assign(m_items, std::move(items)))
        Q_EMIT itemsChanged();
}

void PromptViewModel::setActiveMenuHierarchyLevel(std::optional<QuickActionMenuHiearchyLevel> level)
{
    if (!assign(m_activeMenuHierarchyLevel, level))
        return;
    Q_EMIT activeMenuHierarchyLevelChanged();
    loadMenuItems(level);
}

// Sizing and state

void PromptViewModel::resizeForViewMode()
{
    if (m_viewMode == ViewMode::full)
        return;
    NotificationCenter::defaultCenter().post(NotificationName::resizePromptWindow(),
                                             {{QStringLiteral("height"), height(m_viewMode)}});
}

void PromptViewModel::loadMenuItems(std::optional<QuickActionMenuHiearchyLevel> level)
{
    if (!level)
        return;
    const auto list = m_menuHiearchy.find(*level);
    if (list == m_menuHiearchy.end())
        return;
    setItems(list->second);
    setSelectedItemId(list->second.isEmpty() ? std::nullopt : std::optional(list->second.first().id));
}

void PromptViewModel::reset()
{
    setFocusedField(FocusedField::promptField);
    setPrompt(QString());
    setPromptContext(QString());
    setClipbordText(QString());
    setShowTextActions(false);
    setPromptContextMode(ContextMode::aiAnswer);
    setResizedToShowFullView(false);
    setResizedToShowOnlyAskAIMenu(false);
    setFrontmostApplication(QStringLiteral("Unknown"));
    setSendViewState(std::nullopt);
    setActionIndicator(std::nullopt);
    setActiveMenuHierarchyLevel(Level::initial);
    setShowQuickItemsMenuView(false);
    setDisablePromptField(false);
    if (m_generateTask)
        m_generateTask->cancel();
    m_generateTask.reset();
}

void PromptViewModel::activationStateDidChange(AppState::AppActivationState state)
{
    Log::line(lcPrompt(), QStringLiteral("Activation state did change: ") + toString(state));
    const quint64 activation = ++m_activation;
    // A read still asking a busy application, or waiting to copy, is for a panel that is gone.
    m_selectionRead.cancel();
    m_clipboardRead.cancel();
    reset();
    if (state == AppState::AppActivationState::deactivated)
        return;

    if (m_viewMode != ViewMode::minimal)
        setViewMode(ViewMode::minimal);

    // The panel shows the application's name and icon only: the title of its focused window, which the
    // full frontmost-application information adds through a search of the accessibility tree, is not read.
    const Workspace* workspace = Platform::services().workspace.get();
    const std::optional<RunningApplication> application = workspace ? workspace->frontmostApplication() : std::nullopt;
    // The selection is read from the window in front now, whatever holds the keyboard by the time it is.
    m_selectionWindow = workspace ? workspace->frontmostWindow() : 0;
    setFrontmostApplication(application ? application->localizedName.value_or(QStringLiteral("Unknown"))
                                        : QStringLiteral("Unknown"));
    setFrontmostApplicationIcon(ActiveApp::shared().appIcon().value_or(QImage()));

    // A copy or paste still under way holds the clipboard: read it once that is over.
    ActiveApp::afterPendingScripts(this, [this, activation] { readClipboardAndSelection(activation); });
}

void PromptViewModel::readClipboardAndSelection(quint64 activation)
{
    if (activation != m_activation)
        return;
    // The pasteboard first: reading the selection may itself go through the pasteboard. Its owner may be
    // stopped: the text comes in the background and fills the footer when it arrives.
    m_clipboardRead = PasteboardTextRead::start(this, [this](const std::optional<QString>& text) {
        if (text && !text->isEmpty())
            setClipbordText(*text);
    });

    m_selectionRead = ActiveApp::getSelectedText(this, m_selectionWindow, [this, activation](const QString& selection) {
        if (activation == m_activation && !userHasStarted())
            showSelection(selection);
    });
}

bool PromptViewModel::userHasStarted() const
{
    // A prompt typed, a context chosen, a request sent or a list other than the first opened: a selection
    // arriving late would take the panel from under the user.
    return !m_prompt.isEmpty() || !m_promptContext.isEmpty() || m_generateTask || m_sendViewState
        || m_activeMenuHierarchyLevel != Level::initial;
}

void PromptViewModel::showSelection(const QString& selection)
{
    setShowTextActions(!selection.isEmpty());
    if (selection.isEmpty()) {
        setFocusedField(FocusedField::promptField);
    } else {
        setPromptContext(selection);
        setPromptContextMode(ContextMode::selectedText);
        setActiveMenuHierarchyLevel(Level::askAIWithTextActions);
        resizeToFullView(false, height(ViewMode::full));
        setFocusedField(FocusedField::menuField);
        setShowQuickItemsMenuView(true);
    }
    setDisablePromptField(false);
}

void PromptViewModel::resizeToFullView(bool centered, double height)
{
    if (m_promptContext.isEmpty() || m_resizedToShowFullView || m_viewMode == ViewMode::full)
        return;
    NotificationCenter::defaultCenter().post(
        NotificationName::resizePromptWindow(),
        {{QStringLiteral("height"), height}, {QStringLiteral("centered"), centered}});
    setResizedToShowFullView(true);
    setViewMode(ViewMode::full);
}

void PromptViewModel::promptDidChange(const QString& prompt)
{
    if (!prompt.isEmpty())
        updateViewModeForPrompt(prompt);

    bool show = false;
    switch (m_promptContextMode) {
    case ContextMode::selectedText:
    case ContextMode::clipboard:
        show = true;
        break;
    case ContextMode::aiAnswer:
        show = m_resizedToShowFullView || m_activeMenuHierarchyLevel == Level::empty
            || PromptLength::characterCount(prompt) > 1;
        break;
    }
    setShowQuickItemsMenuView(show);
}

void PromptViewModel::updateViewModeForPrompt(const QString& prompt)
{
    const qsizetype length = PromptLength::characterCount(prompt);
    switch (m_viewMode) {
    case ViewMode::full:
        return;
    case ViewMode::minimalWithAskAI:
        if (length > 2)
            return;
        setViewMode(ViewMode::minimal);
        setActiveMenuHierarchyLevel(Level::empty);
        setResizedToShowOnlyAskAIMenu(false);
        setResizedToShowFullView(false);
        setShowQuickItemsMenuView(false);
        return;
    case ViewMode::minimal:
        if (length != 3 || !m_promptContext.isEmpty() || m_resizedToShowOnlyAskAIMenu)
            return;
        setResizedToShowOnlyAskAIMenu(true);
        setViewMode(ViewMode::minimalWithAskAI);
        setActiveMenuHierarchyLevel(Level::initial);
        setShowQuickItemsMenuView(true);
        return;
    }
}

QString PromptViewModel::selectedModel() const
{
    return Default<QString>(DefaultsKeyPath::selectedModel(m_activeAIProvider.wrappedValue())).wrappedValue();
}

void PromptViewModel::selectNextModel()
{
    const AIProvider provider = m_activeAIProvider.wrappedValue();
    const Default<QString> model(DefaultsKeyPath::selectedModel(provider));
    model.setWrappedValue(AIVendorService::nextModel(model.wrappedValue(), provider));
}

// Answer generation

void PromptViewModel::generate(const QString& instructions)
{
    const QList<ChatStreamRequest::Message> messages = AnswerStream::messages(m_prompt, m_promptContext, instructions);
    const QString model = selectedModel();

    setActionIndicator(std::nullopt);
    m_firstChunkReceived = false;
    setPromptContextMode(ContextMode::aiAnswer);
    setSendViewState(ViewState::loading());
    setActiveMenuHierarchyLevel(Level::cancel);

    const AIProvider provider = m_activeAIProvider.wrappedValue();
    QPointer<AIVendorService> service(m_aiService);
    auto task = GenerationTask::start([service, provider, model, messages]() -> AIVendorService::StreamResult {
        if (!service)
            return ServiceError::messageNotAvailable();
        return AnswerStream::open(*service, provider, model, messages);
    });
    connect(task.get(), &GenerationTask::elementReceived, this, &PromptViewModel::handleStreamElement);
    connect(task.get(), &GenerationTask::ended, this, &PromptViewModel::answerDidFinish);
    connect(task.get(), &GenerationTask::failed, this, &PromptViewModel::answerDidFail);
    m_generateTask = std::move(task);
}

void PromptViewModel::handleStreamElement(const StreamElement& element)
{
    if (const std::optional<QString> text = AnswerStream::carriedAnswer(element))
        appendAnswerChunk(*text);
}

void PromptViewModel::appendAnswerChunk(const QString& text)
{
    setActiveMenuHierarchyLevel(Level::main);
    if (text.isEmpty())
        return;
    if (!m_firstChunkReceived) {
        setPromptContext(QString());
        m_firstChunkReceived = true;
    }
    setPromptContext(m_promptContext + text);
    if (m_viewMode != ViewMode::full)
        resizeToFullView(false, height(ViewMode::full));
}

void PromptViewModel::answerDidFinish()
{
    setShowTextActions(false);
    setSendViewState(std::nullopt);
    setDisablePromptField(true);
    setFocusedField(FocusedField::menuField);
    if (m_autoInsertInAppEnabled.wrappedValue())
        insertAnswer();
}

void PromptViewModel::answerDidFail(const ServiceError& error)
{
    setActiveMenuHierarchyLevel(Level::initial);
    setSendViewState(ViewState::error());
    setActionIndicator(ActionIndicator::error(error));
}

void PromptViewModel::cancelGeneration()
{
    if (m_generateTask)
        m_generateTask->cancel();
    setActionIndicator(ActionIndicator::canceled());
    setActiveMenuHierarchyLevel(Level::initial);
}

void PromptViewModel::copyAnswer()
{
    if (m_promptContext.isEmpty())
        return;
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(m_promptContext);
    setActionIndicator(ActionIndicator::copied());
}

void PromptViewModel::insertAnswer()
{
    if (m_promptContext.isEmpty()) {
        Log::line(lcPrompt(), QStringLiteral("🔴 Could not instert because the `prompt context` is empty"));
        return;
    }
    // Closing the panel resets this model: the insertion carries its own copy.
    const QString answer = m_promptContext;
    NotificationCenter::defaultCenter().post(NotificationName::closePromptWindow());
    // The paste itself runs in the background (see ActiveApp::insertText).
    QTimer::singleShot(std::chrono::milliseconds(100), Qt::PreciseTimer, QCoreApplication::instance(), [answer] {
        ActiveApp::insertText(answer);
    });
}

// Quick actions and keys

template <typename Work>
void PromptViewModel::startTask(Work work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PromptViewModel::performQuickAction(const QuickActionItem& item)
{
    setSelectedItemId(item.id);
    switch (item.behavior) {
    case Behavior::asisPrompt:
    case Behavior::spellAndGrammar:
    case Behavior::developerUtility:
        startTask([this, item] { runQuickPrompt(item); });
        break;
    case Behavior::completion:
        if (item.isDefaultAction)
            startTask([this] { askAI(); });
        break;
    case Behavior::insert:
        insertAnswer();
        break;
    case Behavior::subMenu:
        Log::line(lcPrompt(),
                  QStringLiteral("🔴 Unhandled behavior: ") + QuickActionItemBehaviors::caseName(item.behavior));
        break;
    case Behavior::cancel:
        Log::line(lcPrompt(), QStringLiteral("🔴 CANCEL CLICKED"));
        cancelGeneration();
        break;
    case Behavior::changeTone:
        startTask([this, item] { changeTone(item); });
        break;
    case Behavior::regenerate:
        startTask([this] { regenerate(); });
        break;
    case Behavior::copyToClipboard:
        copyAnswer();
        break;
    case Behavior::translate:
        startTask([this, item] { translate(item); });
        break;
    }
    if (item.child)
        setActiveMenuHierarchyLevel(item.child);
}

bool PromptViewModel::generationRunning() const
{
    // Requests are queued tasks: several can be queued (keys or taps handled in one go) before the
    // first has set the loading state that disables the list and the field. Only the first may start.
    return m_sendViewState == ViewState::loading();
}

void PromptViewModel::askAI()
{
    if (generationRunning())
        return;
    if (PromptLength::characterCount(m_prompt) <= 2)
        return;
    if (m_prompt.trimmed().isEmpty())
        return;
    setFocusedField(FocusedField::menuField);
    generate(genericInstructions());
}

void PromptViewModel::runQuickPrompt(const QuickActionItem& item)
{
    if (generationRunning())
        return;
    setPrompt(item.title);
    generate(item.instructions);
}

void PromptViewModel::changeTone(const QuickActionItem& item)
{
    if (generationRunning())
        return;
    setPrompt(QStringLiteral("Change tone -> ") + item.title);
    generate(item.instructions);
    setActiveMenuHierarchyLevel(Level::main);
}

void PromptViewModel::translate(const QuickActionItem& item)
{
    if (generationRunning())
        return;
    setPrompt(QStringLiteral("Translate -> ") + item.title);
    generate(item.instructions);
    setActiveMenuHierarchyLevel(Level::main);
}

void PromptViewModel::regenerate()
{
    askAI();
}

void PromptViewModel::goBack()
{
    if (!m_activeMenuHierarchyLevel)
        return;
    // A new level loads its own list.
    setActiveMenuHierarchyLevel(QuickActionNavigation::parentLevel(*m_activeMenuHierarchyLevel));
}

void PromptViewModel::handleKeyPress(KeyPress key)
{
    startTask([this, key] { runKeyPress(key); });
}

void PromptViewModel::handleEscape()
{
    if (m_generateTask)
        m_generateTask->cancel();
    setFocusedField(FocusedField::promptField);
    setDisablePromptField(false);
}

void PromptViewModel::runKeyPress(KeyPress key)
{
    const std::optional<QuickActionItem> selected = QuickActionNavigation::itemWithId(m_items, m_selectedItemId);
    if (!selected)
        return;
    const QuickActionItem item = *selected;
    const bool loading = m_sendViewState == ViewState::loading();
    if (loading && item.behavior != Behavior::cancel)
        return;
    const bool chooses = key == KeyPress::returnKey || key == KeyPress::rightArrow;
    if (chooses && item.behavior == Behavior::insert) {
        // Gives the key time to be released before the panel closes and the answer is pasted.
        QTimer::singleShot(
            std::chrono::milliseconds(200), Qt::PreciseTimer, this, [this, key, item] { actOnKey(key, item); });
        return;
    }
    actOnKey(key, item);
}

void PromptViewModel::actOnKey(KeyPress key, const QuickActionItem& item)
{
    switch (key) {
    case KeyPress::returnKey:
    case KeyPress::rightArrow:
        performQuickAction(item);
        return;
    case KeyPress::leftArrow:
        goBack();
        return;
    case KeyPress::upArrow:
    case KeyPress::downArrow:
        break;
    }
    // The selection may have moved while the key waited: look it up again.
    const int step = key == KeyPress::upArrow ? -1 : 1;
    if (const std::optional<QUuid> next = QuickActionNavigation::neighbourId(m_items, m_selectedItemId, step))
        setSelectedItemId(next);
}

void PromptViewModel::clearPrompt()
{
    if (m_viewMode != ViewMode::full)
        startBlank();
    else
        setPrompt(QString());
}

void PromptViewModel::pasteText(PasteSource source, std::function<void(const QString&)> insert)
{
    PasteboardTextRead::paste(
        this, source, [this, activation = m_activation, insert = std::move(insert)](const QString& text) {
            if (activation == m_activation)
                insert(text);
        });
}

void PromptViewModel::startWithClipboard()
{
    if (m_clipbordText.trimmed().isEmpty()) {
        setActiveMenuHierarchyLevel(Level::askAI);
        setFocusedField(FocusedField::promptField);
        setDisablePromptField(false);
        return;
    }
    setPromptContext(m_clipbordText);
    setPromptContextMode(ContextMode::clipboard);
    setShowTextActions(true);
    setDisablePromptField(false);
    setFocusedField(FocusedField::menuField);
    setActiveMenuHierarchyLevel(Level::askAIWithTextActions);
    setShowQuickItemsMenuView(true);
    resizeToFullView(false, height(ViewMode::full));
}

void PromptViewModel::startBlank()
{
    setPrompt(QString());
    setPromptContext(QString());
    setSendViewState(std::nullopt);
    setActionIndicator(std::nullopt);
    setDisablePromptField(false);
    setResizedToShowFullView(false);
    setResizedToShowOnlyAskAIMenu(false);
    setFocusedField(FocusedField::promptField);
    setActiveMenuHierarchyLevel(Level::empty);
    setShowQuickItemsMenuView(false);
    setViewMode(ViewMode::minimal);
}
