#pragma once

// Pixel counts for the screenshot tests: how much of an area is drawn in (or near) a colour.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace PixelChecks {

inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 40)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    }
    return count;
}

// Pixels of the area that differ from the background colour: what is drawn on it.
inline int countDrawn(const QImage& image, const QRect& area, const QColor& background, int tolerance = 12)
{
    const QRect clipped = area.intersected(image.rect());
    return clipped.width() * clipped.height() - countNear(image, clipped, background, tolerance);
}

// The widget's place in its window's screenshot.
inline QRect rectIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The image, saved as screenshots/<name>.png beside the test executable.
inline QImage saved(const QImage& image, const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// The window as drawn, saved as screenshots/<name>.png beside the test executable.
inline QImage shoot(QWidget* window, const QString& name)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return saved(image, name);
}

} // namespace PixelChecks
