#include "ui/ImageContainerView.h"

#include "ui/SymbolImage.h"

#include <QPainter>

ImageContainerView::ImageContainerView(const QString& systemName,
                                       qreal imageSize,
                                       qreal containerSize,
                                       const QColor& color,
                                       QWidget* parent)
    : QWidget(parent)
    , m_systemName(systemName)
    , m_imageSize(imageSize)
    , m_containerSize(containerSize)
    , m_color(color)
{
    setFixedSize(sizeHint());
}

void ImageContainerView::setSystemName(const QString& systemName)
{
    if (m_systemName == systemName)
        return;
    m_systemName = systemName;
    update();
}

void ImageContainerView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void ImageContainerView::setYAxisRotation(qreal degrees)
{
    m_yAxisRotation = degrees;
    update();
}

QSize ImageContainerView::sizeHint() const
{
    const int side = qCeil(m_containerSize);
    return {side, side};
}

void ImageContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!qFuzzyIsNull(m_yAxisRotation)) {
        const QPointF centre = QRectF(rect()).center();
        QTransform transform;
        transform.translate(centre.x(), centre.y());
        transform.rotate(m_yAxisRotation, Qt::YAxis);
        transform.translate(-centre.x(), -centre.y());
        painter.setTransform(transform);
    }
    SymbolImage::paint(painter, QRectF(rect()), m_systemName, m_imageSize, m_color);
}
