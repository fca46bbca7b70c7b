#include "onboarding/OnboardingHotkeyPresetView.h"

#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QWidget* keyCap(const OnboardingHotkeyPresetItem& item, QWidget* parent)
{
    const QColor gray = SystemColors::color(SystemColor::gray);
    auto* cap = new QWidget(parent);
    cap->setObjectName(QStringLiteral("keyCap"));
    cap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(cap);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* symbol = new QLabel(cap);
    symbol->setPixmap(SymbolImage::pixmap(item.image, 30, gray, cap->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(item.text, cap);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(TextStyles::font(TextStyle::body));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(gray.name()));
    stack->addWidget(symbol);
    stack->addWidget(text);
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
