#include "ui/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemColors {

QColor appColor()
{
    return QColor::fromRgb(158, 132, 248);
}

ColorScheme currentColorScheme()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

QColor color(SystemColor name, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    switch (name) {
    case SystemColor::label:
        return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    case SystemColor::secondaryLabel:
        return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    case SystemColor::separator:
        return dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 38);
    case SystemColor::systemGray:
        return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    case SystemColor::systemGreen:
        return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    case SystemColor::systemRed:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::secondarySystemFill:
        return dark ? QColor(120, 120, 128, 82) : QColor(120, 120, 128, 41);
    case SystemColor::windowBackground:
        return dark ? QColor(40, 40, 42) : QColor(236, 236, 236);
    case SystemColor::gray:
        return QColor(142, 142, 147);
    case SystemColor::green:
        return QColor(52, 199, 89);
    case SystemColor::red:
        return QColor(255, 59, 48);
    case SystemColor::white:
        return QColor(255, 255, 255);
    case SystemColor::blue:
        return QColor(0, 122, 255);
    case SystemColor::black:
        return QColor(0, 0, 0);
    }
    return {};
}

QColor color(SystemColor name)
{
    return color(name, currentColorScheme());
}

} // namespace SystemColors
