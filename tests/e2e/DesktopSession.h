#pragma once

#include "platform/AXTypes.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What a user does on the headless desktop: runs programs, presses keys (xdotool) and reads what an
// application shows through AT-SPI. Needs the Linux accessibility backend installed in the platform.
namespace DesktopSession {

// The program's standard output, trimmed; empty when it failed or took longer than timeoutMs.
QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
bool succeeds(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

QString xdotool(const QStringList& arguments);
void key(const QString& keys);
void type(const QString& text);

// The active window and the process that owns it; 0 when none.
quint32 activeWindow();
qint64 activeWindowPid();
// The windows of a process that X lists (top-level, with _NET_WM_PID).
QStringList windowsOf(qint64 pid);

// "AXValue" of the application's first text area, or none.
std::optional<QString> textAreaValue(qint32 pid);
// "AXRole" of the application's focused element; empty when nothing is focused.
QString focusedRole(qint32 pid);
// Every name and value found in the application's accessible tree, depth first.
QStringList texts(qint32 pid);
// Where on the screen the application shows the element whose name or value contains the text, the
// innermost one with a frame; none when it shows no such element.
std::optional<QRect> frameOfText(qint32 pid, const QString& text);
// Where the text itself is drawn, from its first character to its last (on one line): in the element
// whose value holds it; none when no element's value holds it or its characters have no bounds.
std::optional<QRect> boundsOfText(qint32 pid, const QString& text);

// The left button pressed at one point, moved to another and let go, as a user selects text.
void drag(const QPoint& from, const QPoint& to);
void click(const QPoint& at);

// Waits for the condition, keeping the event loop turning; false when it did not hold within timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

} // namespace DesktopSession
