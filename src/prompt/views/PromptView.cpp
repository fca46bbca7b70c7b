#include "prompt/views/PromptView.h"

#include "prompt/PromptViewModel.h"
#include "prompt/QuickActionNavigation.h"
#include "prompt/views/FooterView.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/QuickActionItemRow.h"
#include "prompt/views/QuickActionListView.h"
#include "signals/AppState.h"
#include "ui/Divider.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"
#include "ui/ThreeBounceAnimation.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Level = QuickActionMenuHiearchyLevel;

constexpr int kSidePadding = 15;
constexpr int kRowHeight = 30;

bool hasBackButton(std::optional<Level> level)
{
    return level && QuickActionNavigation::parentLevel(*level);
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

PromptView::PromptView(AppState* appState, PromptViewModel* vm, QColor appColor, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_vm(vm)
    , m_appColor(appColor)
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

    // The prompt row.
    auto* promptRow = new QWidget(this);
    promptRow->setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(promptRow);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(8);
    m_loading = new ThreeBounceAnimation(false, promptRow);
    m_loading->setFixedSize(20, 20);
    row->addWidget(m_loading);
    m_back = new PlainButton(promptRow);
    m_back->labelStack()->addWidget(new ImageContainerView(
        QStringLiteral("arrow.backward"), 16, 20, SystemColors::color(SystemColor::gray), m_back));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->goBack(); });
    });
    row->addWidget(m_back);
    m_stateIcon = new ImageContainerView(QStringLiteral("wand.and.stars.inverse"), 16, 20, m_appColor, promptRow);
    row->addWidget(m_stateIcon);

    m_promptField = new QLineEdit(promptRow);
    m_promptField->setPlaceholderText(QStringLiteral("Ask AI to .."));
    m_promptField->setFrame(false);
    m_promptField->setFont(TextStyles::font(TextStyle::title3));
    QPalette fieldPalette = m_promptField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_promptField->setPalette(fieldPalette);
    m_promptField->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(m_promptField, &QLineEdit::textEdited, m_vm, [this](const QString& text) { m_vm->setPrompt(text); });
    connect(m_promptField, &QLineEdit::returnPressed, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->askAI(); });
    });
    row->addWidget(m_promptField, 1);

    m_badge =
        new RoundedRectangleBorderEffect(std::nullopt, 4.0, SystemColors::color(SystemColor::systemGray), promptRow);
    const qreal title3 = TextStyles::pixelSize(TextStyle::title3);
    m_badgeIcon = new ImageContainerView(QString(), title3, title3, Qt::gray, m_badge);
    m_badgeText = new QLabel(m_badge);
    m_badgeText->setTextFormat(Qt::PlainText);
    m_badge->stack()->addWidget(m_badgeIcon);
    m_badge->stack()->addWidget(m_badgeText);
    row->addWidget(m_badge);

    m_clear = new PlainButton(promptRow);
    auto* del = new QLabel(QStringLiteral("Del"), m_clear);
    m_clear->labelStack()->addWidget(del);
    m_clear->labelStack()->addSpacing(2);
    m_clear->labelStack()->addWidget(new ImageContainerView(
        QStringLiteral("delete.left"), title3, title3, SystemColors::color(SystemColor::gray), m_clear));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->clearPrompt(); });
    });
    row->addWidget(m_clear);
    m_speechRecorderSlot = new QWidget(promptRow);
    m_speechRecorderSlot->setFixedSize(0, 0);
    row->addWidget(m_speechRecorderSlot);
    stack->addWidget(promptRow);
    stack->addSpacing(15);

    // The quick-action list.
    m_listArea = new QWidget(this);
    auto* listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(new Divider(m_listArea));
    m_list = new QuickActionListView([this](PromptViewModel::KeyPress key) { m_vm->handleKeyPress(key); },
                                     [this] {
                                         for (QuickActionItemRow* row : std::as_const(m_rows)) {
                                             if (row->selected() && row->tabButton())
                                                 row->tabButton()->click();
                                         }
                                     },
                                     m_listArea);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_rowsContainer = new QWidget;
    m_rowsContainer->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsContainer);
    m_rowsLayout->setContentsMargins(0, 10, 0, 10);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rowsContainer);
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
    const bool loading = isLoading();
    const std::optional<Level> level = m_vm->activeMenuHierarchyLevel();
    const bool back = !loading && hasBackButton(level);
    m_loading->setVisible(loading);
    m_back->setVisible(back);
    m_stateIcon->setVisible(!loading && !back);
    QString icon = QStringLiteral("wand.and.stars.inverse");
    QColor color = m_appColor;
    if (m_vm->viewMode() == PromptViewModel::ViewMode::full) {
        const std::optional<ViewState> state = m_vm->sendViewState();
        if (!state && m_vm->promptContextMode() != PromptViewModel::ContextMode::selectedText) {
            icon = QStringLiteral("checkmark");
            color = SystemColors::color(SystemColor::green);
        } else if (state && state->kind() == ViewState::Kind::error) {
            icon = QStringLiteral("xmark");
            color = SystemColors::color(SystemColor::red);
        }
    }
    m_stateIcon->setSystemName(icon);
    m_stateIcon->setColor(color);

    const bool editable = !(loading || m_vm->disablePromptField());
    if (m_promptField->text() != m_vm->prompt())
        m_promptField->setText(m_vm->prompt());
    const bool fieldHadFocus = m_promptField->hasFocus();
    m_promptField->setEnabled(editable);
    // A disabled field gives up the keyboard; with nothing else to take it the view keeps it, so that
    // Escape still reaches it.
    if (fieldHadFocus && !editable && !isAncestorOf(QApplication::focusWidget())) {
        m_applyingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_applyingFocus = false;
    }

    // The status badge.
    const std::optional<PromptViewModel::ActionIndicator> indicator = m_vm->actionIndicator();
    bool badge = false;
    if (indicator) {
        QString symbol;
        QString text;
        QColor badgeColor;
        int spacing = 2;
        switch (indicator->kind()) {
        case PromptViewModel::ActionIndicator::Kind::copied:
            symbol = QStringLiteral("clipboard");
            text = QStringLiteral("Copied");
            badgeColor = SystemColors::color(SystemColor::systemGreen);
            spacing = 4;
            badge = true;
            break;
        case PromptViewModel::ActionIndicator::Kind::canceled:
            symbol = QStringLiteral("info.circle");
            text = QStringLiteral("Canceled");
            badgeColor = SystemColors::color(SystemColor::systemGray);
            badge = true;
            break;
        case PromptViewModel::ActionIndicator::Kind::error:
            if (const ServiceError* error = indicator->serviceError()) {
                symbol = QStringLiteral("exclamationmark.triangle");
                text = error->errorDescription();
                badgeColor = SystemColors::color(SystemColor::systemRed);
                badge = true;
            }
            break;
        }
        if (badge) {
            m_badgeIcon->setSystemName(symbol);
            m_badgeIcon->setColor(badgeColor);
            m_badgeText->setText(text);
            setTextColor(m_badgeText, badgeColor);
            m_badge->setColor(badgeColor);
            m_badge->stack()->setSpacing(spacing);
        }
    }
    m_badge->setVisible(badge);

    m_clear->setVisible(!m_vm->prompt().isEmpty());
    m_clear->setEnabled(editable);
}

void PromptView::refreshList()
{
    m_listArea->setVisible(m_vm->showQuickItemsMenuView());
    const QList<QuickActionItem> items = m_vm->items();
    QList<QUuid> ids;
    for (const QuickActionItem& item : items)
        ids.append(item.id);
    if (ids != m_rowIds) {
        for (QuickActionItemRow* row : std::as_const(m_rows))
            delete row->parentWidget();
        m_rows.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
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
            connect(rowView, &QuickActionItemRow::tapped, m_vm, [this, rowView] {
                m_vm->performQuickAction(rowView->item());
            });
            slotLayout->addWidget(rowView);
            m_rowsLayout->insertWidget(static_cast<int>(i), slot);
            m_rows.append(rowView);
        }
        m_rowIds = ids;
    }

    // As tall as its rows, up to 200.
    m_list->setFixedHeight(qMin(m_rowsContainer->sizeHint().height(), kListMaximumHeight));

    const bool loading = isLoading();
    const std::optional<QUuid> selected = m_vm->selectedItemId();
    QuickActionItemRow* selectedRow = nullptr;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QuickActionItemRow* row = m_rows[i];
        const bool isSelected = selected && *selected == items[i].id;
        const bool disabled = loading && items[i].behavior != QuickActionItemBehavior::cancel;
        row->setForegroundColor(disabled ? SystemColors::color(SystemColor::gray) : QColor(Qt::white));
        row->parentWidget()->setEnabled(!disabled);
        row->setValues(
            items[i], m_vm->prompt(), isSelected, m_vm->activeMenuHierarchyLevel(), m_vm->frontmostApplication());
        if (isSelected)
            selectedRow = row;
    }
    if (selected != m_shownSelection) {
        m_shownSelection = selected;
        if (selectedRow) {
            m_rowsLayout->activate();
            m_list->centerOn(selectedRow);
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
        target = m_promptField;
    else if (field == FocusedField::menuField)
        target = m_list;
    QWidget* current = window()->focusWidget();
    m_applyingFocus = true;
    if (target) {
        if (current != target && target->isEnabled() && target->isVisibleTo(window()))
            target->setFocus(Qt::OtherFocusReason);
    } else if (current && (current == m_promptField || current == m_list)) {
        current->clearFocus();
    }
    m_applyingFocus = false;
}

void PromptView::focusChanged(QWidget* now)
{
    if (m_applyingFocus || !now || !isAncestorOf(now))
        return;
    std::optional<FocusedField> field;
    if (now == m_promptField)
        field = FocusedField::promptField;
    else if (now == m_list || m_list->isAncestorOf(now))
        field = FocusedField::menuField;
    if (field != m_vm->focusedField())
        m_vm->setFocusedField(field);
}

void PromptView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        QTimer::singleShot(0, m_vm, [vm = m_vm] {
            if (const std::shared_ptr<GenerationTask>& task = vm->generateTask())
                task->cancel();
            vm->setFocusedField(FocusedField::promptField);
            vm->setDisablePromptField(false);
        });
        // Not consumed: Escape goes on to the rest of the window and the application.
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}
