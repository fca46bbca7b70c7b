#include "prompt/views/PromptView.h"

#include "prompt/PromptViewModel.h"
#include "prompt/views/FooterView.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/PromptRowView.h"
#include "prompt/views/QuickActionItemRow.h"
#include "prompt/views/QuickActionListView.h"
#include "prompt/views/SpeechRecorderView.h"
#include "prompt/views/TextToSpeechView.h"
#include "signals/AppState.h"
#include "ui/Divider.h"
#include "ui/PlainButton.h"
#include "ui/SystemColors.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

PromptView::PromptView(AppState* appState, PromptViewModel* vm, QColor appColor, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_vm(vm)
{
    new VisualEffect(this);
    setMinimumWidth(kMinimumWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The answer: read-aloud slot, the Markdown, a divider with 15 below it.
    m_answerArea = new QWidget(this);
    auto* answer = new QVBoxLayout(m_answerArea);
    answer->setContentsMargins(0, 0, 0, 0);
    answer->setSpacing(0);
    m_textToSpeechSlot = new QWidget(m_answerArea);
    m_textToSpeechSlot->setFixedHeight(0);
    answer->addWidget(m_textToSpeechSlot);
    m_markdown = new MarkdownView(m_answerArea);
    answer->addWidget(m_markdown, 1);
    answer->addWidget(new Divider(m_answerArea));
    answer->addSpacing(15);
    stack->addWidget(m_answerArea, 1);

    m_promptRow = new PromptRowView(m_vm, appColor, this);
    stack->addWidget(m_promptRow);
    stack->addSpacing(15);

    // The quick-action list.
    m_listArea = new QWidget(this);
    auto* listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(new Divider(m_listArea));
    m_list = new QuickActionListView([this](PromptViewModel::KeyPress key) { m_vm->handleKeyPress(key); },
                                     [this] { pressSelectedRowTab(); },
                                     m_listArea);
    m_rowsContainer = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsContainer);
    // The list keeps its padding around the rows itself, outside what scrolls.
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rowsContainer);
    // The scroll area fills what it is given; the rows lie on the panel's own background, as the padding
    // around them does.
    m_rowsContainer->setAutoFillBackground(false);
    listLayout->addWidget(m_list);
    stack->addWidget(m_listArea);
    stack->addStretch(0);

    // The footer with its divider.
    stack->addWidget(new Divider(this));
    m_footer = new FooterView(
        Default<AIProvider>(DefaultsKeyPath::activeAIProvider),
        [vm = m_vm] { return vm->selectedModel(); },
        [vm = m_vm] { vm->startWithClipboard(); },
        [vm = m_vm] { vm->startBlank(); },
        this);
    stack->addWidget(m_footer);

    // Read-aloud above the answer, dictation at the end of the prompt row.
    TextToSpeechView::placeIn(textToSpeechSlot(), m_appState, m_vm, appColor);
    SpeechRecorderView::placeIn(speechRecorderSlot(), m_appState, m_vm, appColor);

    for (auto signal : {&PromptViewModel::viewModeChanged,
                        &PromptViewModel::promptContextModeChanged,
                        &PromptViewModel::promptChanged,
                        &PromptViewModel::promptContextChanged,
                        &PromptViewModel::clipbordTextChanged,
                        &PromptViewModel::sendViewStateChanged,
                        &PromptViewModel::actionIndicatorChanged,
                        &PromptViewModel::frontmostApplicationChanged,
                        &PromptViewModel::frontmostApplicationIconChanged,
                        &PromptViewModel::disablePromptFieldChanged,
                        &PromptViewModel::showQuickItemsMenuViewChanged,
                        &PromptViewModel::selectedItemIdChanged,
                        &PromptViewModel::itemsChanged,
                        &PromptViewModel::activeMenuHierarchyLevelChanged}) {
        connect(m_vm, signal, this, &PromptView::refresh);
    }
    connect(m_vm, &PromptViewModel::focusedFieldChanged, this, &PromptView::applyFocusFromModel);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    // Each activation value reaches the model from the event loop, after the hub has shown or hidden the
    // panel; the current value is delivered too, as a published value is on subscription.
    if (m_appState) {
        connect(m_appState,
                &AppState::activationStateChanged,
                m_vm,
                &PromptViewModel::activationStateDidChange,
                Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            m_vm,
            [vm = m_vm, state = m_appState->activationState()] { vm->activationStateDidChange(state); },
            Qt::QueuedConnection);
    }
    refresh();
}

PromptView::~PromptView() = default;

bool PromptView::isLoading() const
{
    const std::optional<ViewState> state = m_vm->sendViewState();
    return state && state->kind() == ViewState::Kind::loading;
}

void PromptView::refresh()
{
    refreshAnswer();
    refreshPromptRow();
    refreshList();
    refreshFooter();
    applyFocusFromModel();
}

void PromptView::refreshAnswer()
{
    const QString context = m_vm->promptContext();
    const bool shown = !context.trimmed().isEmpty();
    if (shown)
        m_markdown->setText(context);
    m_answerArea->setVisible(shown);
}

void PromptView::refreshPromptRow()
{
    QLineEdit* field = m_promptRow->promptField();
    const bool fieldHadFocus = field->hasFocus();
    m_promptRow->refresh();
    // A disabled field gives up the keyboard; with nothing else to take it the view keeps it, so that
    // Escape still reaches it.
    if (fieldHadFocus && !field->isEnabled() && !isAncestorOf(QApplication::focusWidget())) {
        m_applyingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_applyingFocus = false;
    }
}

void PromptView::refreshList()
{
    m_listArea->setVisible(m_vm->showQuickItemsMenuView());
    const QList<QuickActionItem> items = m_vm->items();
    QList<QUuid> ids;
    for (const QuickActionItem& item : items)
        ids.append(item.id);
    if (ids != m_rowIds)
        rebuildRows(ids);

    m_list->setRowCount(static_cast<int>(items.size()));

    const bool loading = isLoading();
    const std::optional<QUuid> selected = m_vm->selectedItemId();
    int selectedIndex = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QuickActionItemRow* row = m_rows[i];
        const bool isSelected = selected && *selected == items[i].id;
        const bool disabled = loading && items[i].behavior != QuickActionItemBehavior::cancel;
        row->setForegroundColor(disabled ? SystemColors::color(SystemColor::gray) : QColor(Qt::white));
        row->parentWidget()->setEnabled(!disabled);
        row->setValues(
            items[i], m_vm->prompt(), isSelected, m_vm->activeMenuHierarchyLevel(), m_vm->frontmostApplication());
        if (isSelected)
            selectedIndex = static_cast<int>(i);
    }
    if (selected != m_shownSelection) {
        m_shownSelection = selected;
        if (selectedIndex >= 0) {
            m_rowsLayout->activate();
            m_list->centerOn(selectedIndex);
        }
    }
}

void PromptView::rebuildRows(const QList<QUuid>& ids)
{
    // Possibly inside a row's own tapped signal (a tap that opens a submenu): the old rows leave the list
    // now and are deleted once that signal has returned.
    for (QuickActionItemRow* row : std::as_const(m_rows)) {
        QWidget* slot = row->parentWidget();
        m_rowsLayout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    m_rows.clear();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        auto* slot = new QWidget(m_rowsContainer);
        auto* slotLayout = new QHBoxLayout(slot);
        // 35 high with 5 above and below; the row's 38-high background is centred on it.
        slotLayout->setContentsMargins(12, 4, 12, 3);
        auto* rowView = new QuickActionItemRow(
            [this] {
                m_vm->selectNextModel();
                refreshFooter();
            },
            slot);
        connect(
            rowView, &QuickActionItemRow::tapped, m_vm, [this, rowView] { m_vm->performQuickAction(rowView->item()); });
        slotLayout->addWidget(rowView);
        m_rowsLayout->insertWidget(static_cast<int>(i), slot);
        // Shown with the list, also when the list is on screen already: a row that waits for a later
        // show would be left out of the list's layout until then.
        slot->show();
        m_rows.append(rowView);
    }
    m_rowIds = ids;
}

void PromptView::pressSelectedRowTab()
{
    for (QuickActionItemRow* row : std::as_const(m_rows)) {
        if (row->selected()) {
            if (PlainButton* tab = row->tabButton())
                tab->click();
            return;
        }
    }
}

void PromptView::refreshFooter()
{
    m_footer->rebuild({m_vm->frontmostApplication(),
                       m_vm->frontmostApplicationIcon(),
                       m_vm->clipbordText(),
                       m_vm->promptContext(),
                       m_vm->sendViewState()});
}

void PromptView::applyFocusFromModel()
{
    const std::optional<FocusedField> field = m_vm->focusedField();
    QWidget* target = nullptr;
    if (field == FocusedField::promptField)
        target = promptField();
    else if (field == FocusedField::menuField)
        target = m_list;
    QWidget* current = window()->focusWidget();
    m_applyingFocus = true;
    if (target) {
        if (current != target && target->isEnabled() && target->isVisibleTo(window()))
            target->setFocus(Qt::OtherFocusReason);
    } else if (current && (current == promptField() || current == m_list)) {
        current->clearFocus();
    }
    m_applyingFocus = false;
}

void PromptView::focusChanged(QWidget* now)
{
    if (m_applyingFocus || !now || !isAncestorOf(now))
        return;
    std::optional<FocusedField> field;
    if (now == promptField())
        field = FocusedField::promptField;
    else if (now == m_list || m_list->isAncestorOf(now))
        field = FocusedField::menuField;
    if (field != m_vm->focusedField())
        m_vm->setFocusedField(field);
}

void PromptView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->handleEscape(); });
        // Not consumed: Escape goes on to the rest of the window and the application.
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}
