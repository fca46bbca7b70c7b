#include "onboarding/OnboardingHotkeyPresetView.h"

#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

QWidget* keyCap(const OnboardingHotkeyPresetItem& item, QWidget* parent)
{
    const QColor gray = SystemColors::color(SystemColor::gray);
    // The cap takes the width it is offered; the key's name stays centred in it, outlined as a key.
    auto* cap = new QWidget(parent);
    cap->setObjectName(QStringLiteral("keyCap"));
    cap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(cap);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(item.text, cap);
    text->setObjectName(QStringLiteral("keyName"));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(TextStyles::font(TextStyle::title3, QFont::Medium));
    text->setMinimumSize(48, 34);
    text->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-bottom-width: 3px; border-radius: 6px; "
                       "padding: 0 10px; }")
            .arg(gray.name()));
    row->addWidget(text, 0, Qt::AlignCenter);
    return cap;
}

} // namespace

OnboardingHotkeyPresetView::OnboardingHotkeyPresetView(const QList<OnboardingHotkeyPresetItem>& items, QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    row->addStretch();
    for (qsizetype i = 0; i < items.size(); ++i) {
        row->addWidget(keyCap(items.at(i), this));
        if (i + 1 < items.size()) {
            auto* plus = new QLabel(this);
            plus->setObjectName(QStringLiteral("plus"));
            plus->setPixmap(SymbolImage::pixmap(
                QStringLiteral("plus"), 18, SystemColors::color(SystemColor::gray), devicePixelRatioF()));
            row->addWidget(plus);
        }
    }
    row->addStretch();
}

void OnboardingHotkeyPresetView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QColor OnboardingHotkeyPresetView::borderColor() const
{
    return SystemColors::color(m_selected ? SystemColor::blue : SystemColor::gray);
}

void OnboardingHotkeyPresetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void OnboardingHotkeyPresetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
