#include "ui/DotView.h"

#include "ui/SystemColors.h"

#include <QPainter>

DotView::DotView(qreal scale, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_scale(scale)
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DotView::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void DotView::setSize(qreal size)
{
    m_size = size;
    update();
}

void DotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColors::appColor());
    const qreal diameter = m_size * m_scale;
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}
