#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <utility>

struct xcb_connection_t;

// What other programs' windows say about themselves in their properties (ICCCM and EWMH), read on a
// connection the caller keeps open. A window that is gone or a property that is missing or malformed
// reads as nothing. Any thread (xcb is thread-safe).
class X11WindowProperties
{
public:
    explicit X11WindowProperties(xcb_connection_t* connection);

    // Qt's connection to the display; null without one.
    static xcb_connection_t* guiConnection();
    // Reads on Qt's connection, made once the display is there; null before.
    static const X11WindowProperties* ofGuiConnection();

    quint32 root() const { return m_root; }
    quint32 activeWindowAtom() const { return m_activeWindowAtom; }

    // _NET_ACTIVE_WINDOW; 0 while no window is active.
    quint32 activeWindow() const;
    // _NET_CLIENT_LIST.
    QList<quint32> clientWindows() const;
    // _NET_CLIENT_LIST_STACKING: bottom to top.
    QList<quint32> stackingOrder() const;
    // The window of the process the user last had in front: the active window when it is the process's,
    // else its topmost one; 0 when it has none.
    quint32 frontWindowOf(qint32 pid) const;
    // The process of the window in front, passing over the windows of the given process (our own
    // panels); 0 when there is none.
    qint32 frontPidExcept(qint32 pid) const;
    // _NET_WM_NAME, else WM_NAME; none when the window has neither.
    std::optional<QString> title(quint32 window) const;
    // Where the window's own top-left corner lies on the screen.
    std::optional<QPoint> origin(quint32 window) const;
    // The window's own area on the screen (without the window manager's frame).
    std::optional<QRect> frame(quint32 window) const;
    // Mapped, and so are all its ancestors: a window the window manager is still taking on is not.
    bool isViewable(quint32 window) const;
    // WM_CLASS: instance and class.
    std::pair<QString, QString> windowClass(quint32 window) const;
    // The process of the window: _NET_WM_PID, else the one of the client that made it (clientPid); 0 when
    // neither tells.
    qint32 pid(quint32 window) const;
    // The process of the X client that made the window or other resource, as the X server knows it
    // (X-Resource extension): also for a window that does not name its process (Tk) and for one made on
    // another connection of the process. 0 for a client on another host or without the extension.
    qint32 clientPid(quint32 resource) const;
    // The program file of the window's process (/proc/<pid>/exe); empty when unknown.
    QString program(quint32 window) const;
    // The largest icon of _NET_WM_ICON.
    QImage icon(quint32 window) const;

private:
    QList<quint32> windowList(quint32 atom) const;
    // A normal window or dialog, not a dock, desktop or other part of the desktop's furniture.
    bool isApplicationWindow(quint32 window) const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
    quint32 m_clientListAtom = 0;
    quint32 m_stackingAtom = 0;
    quint32 m_nameAtom = 0;
    quint32 m_utf8Atom = 0;
    quint32 m_windowTypeAtom = 0;
    quint32 m_normalTypeAtom = 0;
    quint32 m_dialogTypeAtom = 0;
    quint32 m_iconAtom = 0;
};
