#include "onboarding/ScaledImageView.h"

#include "ui/BundleImage.h"

#include <QPainter>

ScaledImageView::ScaledImageView(const QString& asset, QWidget* parent)
    : QWidget(parent)
    , m_asset(asset)
    , m_natural(BundleImage::naturalSize(asset))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ScaledImageView::sizeHint() const
{
    return m_natural.isEmpty() ? QSize(100, 100) : m_natural;
}

QRect ScaledImageView::imageRect() const
{
    if (m_natural.isEmpty())
        return {};
    const QSize fitted = m_natural.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ScaledImageView::paintEvent(QPaintEvent*)
{
    const QRect target = imageRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(target, BundleImage::image(m_asset, target.size(), devicePixelRatioF()));
}
