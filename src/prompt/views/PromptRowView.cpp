#include "prompt/views/PromptRowView.h"

#include "prompt/PromptViewModel.h"
#include "prompt/QuickActionNavigation.h"
#include "prompt/views/StatusBadge.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"
#include "ui/TextColor.h"
#include "ui/TextFieldPaste.h"
#include "ui/TextStyles.h"
#include "ui/ThreeBounceAnimation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kSidePadding = 15;

bool hasBackButton(std::optional<QuickActionMenuHiearchyLevel> level)
{
    return level && QuickActionNavigation::parentLevel(*level);
}

} // namespace

PromptRowView::PromptRowView(PromptViewModel* vm, const QColor& appColor, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_appColor(appColor)
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(8);
    m_loading = new ThreeBounceAnimation(false, this);
    m_loading->setFixedSize(20, 20);
    row->addWidget(m_loading);
    m_back = new PlainButton(this);
    m_back->labelStack()->addWidget(new ImageContainerView(
        QStringLiteral("arrow.backward"), 16, 20, SystemColors::color(SystemColor::gray), m_back));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->goBack(); });
    });
    row->addWidget(m_back);
    m_stateIcon = new ImageContainerView(QStringLiteral("wand.and.stars.inverse"), 16, 20, m_appColor, this);
    row->addWidget(m_stateIcon);

    m_promptField = new QLineEdit(this);
    m_promptField->setPlaceholderText(QStringLiteral("Ask AI to .."));
    m_promptField->setFrame(false);
    m_promptField->setFont(TextStyles::font(TextStyle::title3));
    QPalette fieldPalette = m_promptField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_promptField->setPalette(fieldPalette);
    m_promptField->setAttribute(Qt::WA_MacShowFocusRect, false);
    new TextFieldPaste(m_promptField,
                       [vm = QPointer<PromptViewModel>(m_vm)](QObject*, PasteSource source, auto insert) {
                           if (vm)
                               vm->pasteText(source, std::move(insert));
                       });
    connect(m_promptField, &QLineEdit::textEdited, m_vm, [this](const QString& text) { m_vm->setPrompt(text); });
    connect(m_promptField, &QLineEdit::returnPressed, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->askAI(); });
    });
    row->addWidget(m_promptField, 1);

    m_badge = new RoundedRectangleBorderEffect(std::nullopt, 4.0, SystemColors::color(SystemColor::systemGray), this);
    const qreal title3 = TextStyles::pixelSize(TextStyle::title3);
    m_badgeIcon = new ImageContainerView(QString(), title3, title3, Qt::gray, m_badge);
    m_badgeText = new QLabel(m_badge);
    m_badgeText->setTextFormat(Qt::PlainText);
    m_badge->stack()->addWidget(m_badgeIcon);
    m_badge->stack()->addWidget(m_badgeText);
    row->addWidget(m_badge);

    m_clear = new PlainButton(this);
    auto* del = new QLabel(QStringLiteral("Del"), m_clear);
    m_clear->labelStack()->addWidget(del);
    m_clear->labelStack()->addSpacing(2);
    m_clear->labelStack()->addWidget(new ImageContainerView(
        QStringLiteral("delete.left"), title3, title3, SystemColors::color(SystemColor::gray), m_clear));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        QTimer::singleShot(0, m_vm, [vm = m_vm] { vm->clearPrompt(); });
    });
    row->addWidget(m_clear);
    m_speechRecorderSlot = new QWidget(this);
    m_speechRecorderSlot->setFixedSize(0, 0);
    row->addWidget(m_speechRecorderSlot);
}

void PromptRowView::refresh()
{
    const std::optional<ViewState> state = m_vm->sendViewState();
    const bool loading = state && state->kind() == ViewState::Kind::loading;
    refreshStateIcon(loading);

    const bool editable = !(loading || m_vm->disablePromptField());
    if (m_promptField->text() != m_vm->prompt())
        m_promptField->setText(m_vm->prompt());
    m_promptField->setEnabled(editable);

    refreshStatusBadge();

    m_clear->setVisible(!m_vm->prompt().isEmpty());
    m_clear->setEnabled(editable);
}

void PromptRowView::refreshStateIcon(bool loading)
{
    const bool back = !loading && hasBackButton(m_vm->activeMenuHierarchyLevel());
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
}

void PromptRowView::refreshStatusBadge()
{
    const std::optional<StatusBadge> badge = StatusBadge::forIndicator(m_vm->actionIndicator());
    if (badge) {
        const QColor color = SystemColors::color(badge->color);
        m_badgeIcon->setSystemName(badge->symbol);
        m_badgeIcon->setColor(color);
        m_badgeText->setText(badge->text);
        setTextColor(m_badgeText, color);
        m_badge->setColor(color);
        m_badge->stack()->setSpacing(badge->spacing);
    }
    m_badge->setVisible(badge.has_value());
}
