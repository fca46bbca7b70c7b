#pragma once

#include <QString>

// The names of the notifications between subsystems, exactly as posted.
namespace NotificationName {

// "height" (double, required), "centered" (bool, optional).
inline QString resizePromptWindow()
{
    return QStringLiteral("ResizePromptWindow");
}
// "cursorX", "cursorY" (double, top-left screen coordinates), "focusChanged" (bool),
// "focusedElement" (AXUIElement).
inline QString cursorLocationUpdated()
{
    return QStringLiteral("CursorLocationUpdated");
}
// No user info.
inline QString closePromptWindow()
{
    return QStringLiteral("ClosePromptWindow");
}
// "axFocused": the last focused AXUIElement, or an empty QVariant before any caret report.
inline QString getAutocompleteSuggestion()
{
    return QStringLiteral("GetAutocompleteSuggestion");
}
// No user info.
inline QString acceptAutocompleteSuggestion()
{
    return QStringLiteral("AcceptAutocompleteSuggestion");
}
// No user info. Spelled with a capital C in "Complete", unlike the two above.
inline QString cancelAutoComplete()
{
    return QStringLiteral("CancelAutoComplete");
}

} // namespace NotificationName
