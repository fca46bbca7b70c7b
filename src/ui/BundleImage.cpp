#include "ui/BundleImage.h"

#include "platform/Log.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString pathOf(const QString& name)
{
    return QStringLiteral(":/images/") + name + QStringLiteral(".svg");
}

} // namespace

namespace BundleImage {

bool contains(const QString& name)
{
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QSize naturalSize(const QString& name)
{
    if (!contains(name))
        return {};
    return QSvgRenderer(pathOf(name)).defaultSize();
}

QImage image(const QString& name, const QSize& size, qreal devicePixelRatio)
{
    if (!contains(name) || size.isEmpty()) {
        Log::warning(lcUi(), QStringLiteral("No image asset \"%1\"").arg(name));
        return {};
    }
    QSvgRenderer renderer(pathOf(name));
    QImage result(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(result.size()), Qt::KeepAspectRatio);
    const QRectF target((result.width() - fitted.width()) / 2,
                        (result.height() - fitted.height()) / 2,
                        fitted.width(),
                        fitted.height());
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, target);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QImage templateImage(const QString& name, const QSize& size, const QColor& tint, qreal devicePixelRatio)
{
    QImage result = image(name, size, devicePixelRatio);
    if (result.isNull())
        return result;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), tint);
    return result;
}

} // namespace BundleImage
