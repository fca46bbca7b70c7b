#include "ui/ButtonHoverEffect.h"

#include "ui/SystemColors.h"

#include <QHBoxLayout>
#include <QPainter>

ButtonHoverEffect::ButtonHoverEffect(std::optional<bool> hovered, QWidget* parent)
    : QWidget(parent)
    , m_hovered(hovered)
    , m_stack(new QHBoxLayout(this))
{
    // The padding is 5 at the sides; vertically the content is centred in the 20-pixel frame.
    m_stack->setContentsMargins(kPadding, 0, kPadding, 0);
    m_stack->setSpacing(4);
    m_stack->setAlignment(Qt::AlignVCenter);
    setFixedHeight(kHeight);
}

QColor ButtonHoverEffect::backgroundColor() const
{
    if (!m_hovered)
        return {};
    return *m_hovered ? SystemColors::color(SystemColor::secondarySystemFill) : QColor(Qt::transparent);
}

void ButtonHoverEffect::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void ButtonHoverEffect::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void ButtonHoverEffect::paintEvent(QPaintEvent*)
{
    const QColor background = backgroundColor();
    if (!background.isValid() || background.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
}
