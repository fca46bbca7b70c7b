#include "ui/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>

namespace TextStyles {

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::title:
        return 22;
    case TextStyle::title3:
        return 15;
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    }
    return 13;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return systemFont(pixelSize(style), weight);
}

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont result = QApplication::font();
    result.setPixelSize(qMax(1, qRound(size)));
    result.setWeight(weight);
    return result;
}

QFont monospacedFont(qreal size)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setStyleHint(QFont::Monospace);
    result.setPixelSize(qMax(1, qRound(size)));
    return result;
}

} // namespace TextStyles
