#pragma once

#include <QFont>

// The text styles the views name, in logical pixels.
enum class TextStyle
{
    title,
    title3,
    body,
    callout,
    subheadline,
};

namespace TextStyles {

int pixelSize(TextStyle style);

// The system font at a style's size.
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

// The system font at an explicit size.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The system's fixed-pitch font at an explicit size.
QFont monospacedFont(qreal pixelSize);

} // namespace TextStyles
