#pragma once

#include <QColor>
#include <QPixmap>

// The tray's symbol, "wand.and.stars.inverse", as a template image is on a menu bar: drawn in the
// tray's own foreground colour, with a thin edge of the opposite lightness so that it still stands out
// when the panel behind it is not the colour the tray or the theme expects.
namespace TrayIconImage {

constexpr int kPixelSize = 22;

// The tray host's foreground colour when it gives one, else the theme's text colour.
QColor foregroundColor();

QPixmap pixmap(const QColor& foreground, qreal devicePixelRatio);

} // namespace TrayIconImage
