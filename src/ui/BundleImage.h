#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The image assets of the application bundle ("gear", "openai2", "TavolinAIIcon1024" ...), drawn by us as
// SVG and compiled into the Qt resources under ":/images/<name>.svg".
namespace BundleImage {

bool contains(const QString& name);

// The asset's own proportions; an empty size for an unknown name.
QSize naturalSize(const QString& name);

// Scaled to fit into size keeping its aspect ratio, centred on a transparent image of exactly size
// (logical pixels). A null image for an unknown name.
QImage image(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);

// As image, drawn as a template: the shape's coverage filled with tint, its own colours ignored.
QImage templateImage(const QString& name, const QSize& size, const QColor& tint, qreal devicePixelRatio = 1.0);

} // namespace BundleImage
