#pragma once

#include "platform/AXTypes.h"
#include "support/Deadline.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a user sees on the headless desktop: what an application shows, read through AT-SPI, and what
// programs print; DesktopDriver presses the keys. Needs the Linux accessibility backend installed in the
// platform.
namespace DesktopReader {

// The program's standard output, trimmed; empty when it failed or took longer than timeoutMs.
QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

// "AXValue" of the application's first text area, or none.
std::optional<QString> textAreaValue(qint32 pid);
// "AXRole" of the application's focused element; empty when nothing is focused.
QString focusedRole(qint32 pid);
// Every name and value found in the application's accessible tree, depth first.
QStringList texts(qint32 pid);
// The number of characters in the application's focused field, which a masked field tells too; none
// without a focused text field.
std::optional<qint64> focusedCharacterCount(qint32 pid);
// Where on the screen the application shows the element whose name or value contains the text, the
// innermost one with a frame; none when it shows no such element.
std::optional<QRect> frameOfText(qint32 pid, const QString& text);
// Where the text itself is drawn, from its first character to its last (on one line): in the element
// whose value holds it; none when no element's value holds it or its characters have no bounds.
std::optional<QRect> boundsOfText(qint32 pid, const QString& text);

// Whether any of the texts contains the wanted one.
bool containsText(const QStringList& texts, const QString& wanted);

// The suggestion is on the screen: a window of the process that bypasses the window manager (our overlay; the
// tray icon and the prompt panel are managed) is mapped, and it holds the text. The accessibility tree
// keeps the windows that are not on the screen too.
bool suggestionOnScreen(qint64 pid, const QString& suggestion);

// The process's windows that are mapped, as xdotool lists them.
QStringList visibleWindowsOf(qint64 pid);
// Where the window lies, as the X server has it; the active window's when none is named.
QRect windowGeometry(const QString& window = QString());
// The title of the active window.
QString activeWindowName();
// The text held as PRIMARY, trimmed; empty when nobody holds it.
QString primarySelection();

// Waits for the condition, keeping the event loop turning; false when it did not hold within timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = Deadline::desktopStepMs);

} // namespace DesktopReader
