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
// "focusedElement" (AXUIElement): the element that took the focus, announced before any caret report
// about it and also when it has no caret.
inline QString focusedElementChanged()
{
    return QStringLiteral("FocusedElementChanged");
}
// No user info.
inline QString closePromptWindow()
{
    return QStringLiteral("ClosePromptWindow");
}
// "axFocused": the focused AXUIElement of the window the key was typed in.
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
