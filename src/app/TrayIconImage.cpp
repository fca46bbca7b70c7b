#include "app/TrayIconImage.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/SymbolImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace TrayIconImage {

namespace {

const QString kSymbol = QStringLiteral("wand.and.stars.inverse");

// The glyph leaves this much of the square free around it, for the edge.
constexpr qreal kEdgeWidth = 1.0;

} // namespace

QColor foregroundColor()
{
    if (Workspace* workspace = Platform::services().workspace.get()) {
        if (const std::optional<QColor> color = workspace->trayForegroundColor())
            return *color;
    }
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QPixmap pixmap(const QColor& foreground, qreal devicePixelRatio)
{
    QColor symbolColor = foreground;
    symbolColor.setAlpha(255);
    const QColor edgeColor = symbolColor.lightness() < 128 ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200);
    const qreal glyphSize = kPixelSize - 2 * kEdgeWidth;
    const QPixmap edge = SymbolImage::pixmap(kSymbol, glyphSize, edgeColor, devicePixelRatio);
    const QPixmap symbol = SymbolImage::pixmap(kSymbol, glyphSize, symbolColor, devicePixelRatio);

    QPixmap image(QSize(kPixelSize, kPixelSize) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The edge: the glyph in the contrasting colour, shifted one pixel each way beneath the symbol.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0)
                painter.drawPixmap(QPointF(kEdgeWidth + dx * kEdgeWidth, kEdgeWidth + dy * kEdgeWidth), edge);
        }
    }
    painter.drawPixmap(QPointF(kEdgeWidth, kEdgeWidth), symbol);
    return image;
}

} // namespace TrayIconImage
