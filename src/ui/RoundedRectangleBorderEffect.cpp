#include "ui/RoundedRectangleBorderEffect.h"

#include <QHBoxLayout>
#include <QPainter>

RoundedRectangleBorderEffect::RoundedRectangleBorderEffect(std::optional<bool> hovered,
                                                           std::optional<qreal> padding,
                                                           const QColor& color,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_hovered(hovered)
    , m_padding(padding)
    , m_color(color)
    , m_stack(new QHBoxLayout(this))
{
    const int p = qRound(this->padding());
    m_stack->setContentsMargins(p, p, p, p);
    m_stack->setSpacing(6);
    m_stack->setAlignment(Qt::AlignVCenter);
}

qreal RoundedRectangleBorderEffect::padding() const
{
    return m_padding.value_or(4.0);
}

void RoundedRectangleBorderEffect::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void RoundedRectangleBorderEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
