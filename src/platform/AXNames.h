#pragma once

#include <QString>

// The Accessibility vocabulary of attribute, parameterized attribute and notification names, spelled
// once. Functions rather than globals so that no caller depends on static initialization order.
namespace AXNames {

// Attributes.
inline QString roleAttribute()
{
    return QStringLiteral("AXRole");
}
inline QString valueAttribute()
{
    return QStringLiteral("AXValue");
}
inline QString titleAttribute()
{
    return QStringLiteral("AXTitle");
}
inline QString identifierAttribute()
{
    return QStringLiteral("AXIdentifier");
}
inline QString placeholderValueAttribute()
{
    return QStringLiteral("AXPlaceholderValue");
}
inline QString positionAttribute()
{
    return QStringLiteral("AXPosition");
}
inline QString sizeAttribute()
{
    return QStringLiteral("AXSize");
}
inline QString childrenAttribute()
{
    return QStringLiteral("AXChildren");
}
inline QString windowsAttribute()
{
    return QStringLiteral("AXWindows");
}
inline QString focusedWindowAttribute()
{
    return QStringLiteral("AXFocusedWindow");
}
inline QString focusedUIElementAttribute()
{
    return QStringLiteral("AXFocusedUIElement");
}
inline QString selectedTextAttribute()
{
    return QStringLiteral("AXSelectedText");
}
inline QString selectedTextRangeAttribute()
{
    return QStringLiteral("AXSelectedTextRange");
}
inline QString selectedTextMarkerRangeAttribute()
{
    return QStringLiteral("AXSelectedTextMarkerRange");
}
inline QString numberOfCharactersAttribute()
{
    return QStringLiteral("AXNumberOfCharacters");
}
inline QString insertionPointLineNumberAttribute()
{
    return QStringLiteral("AXInsertionPointLineNumber");
}
inline QString manualAccessibilityAttribute()
{
    return QStringLiteral("AXManualAccessibility");
}

// Parameterized attributes.
inline QString boundsForRangeParameterizedAttribute()
{
    return QStringLiteral("AXBoundsForRange");
}
inline QString stringForTextMarkerRangeParameterizedAttribute()
{
    return QStringLiteral("AXStringForTextMarkerRange");
}

// Notifications.
inline QString valueChangedNotification()
{
    return QStringLiteral("AXValueChanged");
}
inline QString selectedTextChangedNotification()
{
    return QStringLiteral("AXSelectedTextChanged");
}
inline QString focusedUIElementChangedNotification()
{
    return QStringLiteral("AXFocusedUIElementChanged");
}

} // namespace AXNames
