#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <xcb/xcb.h>

namespace DesktopBench {

// What the X server reports about the desktop's windows, on an xcb connection of its own: the root's
// property changes and the structure of its children, waited on without polling the server.
class XEventWatch
{
public:
    XEventWatch();
    ~XEventWatch();
    XEventWatch(const XEventWatch&) = delete;
    XEventWatch& operator=(const XEventWatch&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    qint64 pidOf(xcb_window_t window);

    // Hands every event of the root's property changes and of its children's structure to handle until it
    // returns true; false when that has not happened within timeout.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& handle, std::chrono::milliseconds timeout);
    // Waits until holds() is true: now, or after a change of the active window.
    bool waitForActiveWindow(const std::function<bool()>& holds, std::chrono::milliseconds timeout);
    // Waits until some window carrying _NET_WM_PID = pid is viewable, through the structure events of
    // each window created since this connection was opened.
    bool waitForViewableWindowOf(qint64 pid, std::chrono::milliseconds timeout);

private:
    xcb_atom_t atom(const char* name);
    bool isViewable(xcb_window_t window);
    bool hasViewableWindowOf(xcb_window_t window, qint64 pid, int depth);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_pid = 0;
};

} // namespace DesktopBench
