#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The symbol names the views use, drawn from the Material Design icon font. A name without a mapping
// draws nothing; it is logged the first time it is asked for.
namespace SymbolImage {

bool contains(const QString& name);

// The glyph of the symbol, empty for an unknown name.
QString glyph(const QString& name);

// The icon font at a pixel size; the glyph fills its em square.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Medium);

// Draws the symbol centred in rect, pixelSize tall, in color. Unknown names draw nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pixelSize, const QColor& color);

// The symbol alone on a transparent square of pixelSize logical pixels; null for an unknown name.
QPixmap pixmap(const QString& name, qreal pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace SymbolImage
