#pragma once

#include <QColor>

// Whether the desktop shows light or dark colours.
enum class ColorScheme
{
    light,
    dark,
};

// The named colours the views use; each has a light and a dark value.
enum class SystemColor
{
    label,
    secondaryLabel,
    separator,
    systemGray,
    systemGreen,
    systemRed,
    secondarySystemFill,
    windowBackground,
    // The plain colours of the views, the same in both schemes.
    gray,
    green,
    red,
    white,
    blue,
    black,
};

namespace SystemColors {

// The accent colour of the application: sRGB 158, 132, 248.
QColor appColor();

// Read from the application palette: a dark window colour means the dark scheme.
ColorScheme currentColorScheme();

QColor color(SystemColor name, ColorScheme scheme);
QColor color(SystemColor name);

} // namespace SystemColors
