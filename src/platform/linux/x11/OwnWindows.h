#pragma once

#include <QSet>
#include <QtGlobal>

class QWindow;

// This process's own X windows, as Qt created them.
namespace OwnWindows {

QSet<quint32> ids();
// The window of ours with that X id; null when it is not ours.
QWindow* find(quint32 id);
// A tool window, popup or tooltip of ours: it takes the keyboard without activating this application.
bool isPanel(quint32 id);

} // namespace OwnWindows
