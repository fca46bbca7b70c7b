#pragma once

#include "platform/AXTypes.h"

#include <QtGlobal>

class AtspiEventHub;

// Finds the focused object of the frontmost application when no focus event told us of it (we started
// after the user focused the field, or the one we saw went stale): asked of each active window in one
// request where its toolkit answers such requests, else by walking its tree within a budget of objects
// and of time. Toolkits mark the ancestors of the focused widget focused too: the deepest focused
// object wins, one with a text interface first.
class AtspiFocusedFieldSearch
{
public:
    explicit AtspiFocusedFieldSearch(AtspiEventHub& hub);

    // The focused element in the processes of the frontmost application other than ours; none when
    // nothing there is focused or the search ran out of time.
    AXUIElement find(qint32 frontmost);

    // The process of the application in front, as the window manager sees it; our own windows (the
    // prompt panel) pass over to the one behind them. 0 when it cannot be told.
    static qint32 frontmostPid();
    // A process of the frontmost application: that process, or one it started or that started it (the
    // browser process of a browser's window, its helpers). Any process when the frontmost is not known.
    static bool belongsTo(qint32 pid, qint32 frontmost);

private:
    AtspiEventHub& m_hub;
};
