#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <utility>

struct xcb_connection_t;

// What other programs' windows say about themselves in their properties (ICCCM and EWMH), read on a
// connection the caller keeps open. A window that is gone or a property that is missing or malformed
// reads as nothing.
class X11WindowProperties
{
public:
    explicit X11WindowProperties(xcb_connection_t* connection);

    quint32 root() const { return m_root; }
    quint32 activeWindowAtom() const { return m_activeWindowAtom; }

    // _NET_ACTIVE_WINDOW; 0 while no window is active.
    quint32 activeWindow() const;
    // _NET_CLIENT_LIST.
    QList<quint32> clientWindows() const;
    // WM_CLASS: instance and class.
    std::pair<QString, QString> windowClass(quint32 window) const;
    // _NET_WM_PID; 0 when the window does not say.
    qint32 pid(quint32 window) const;
    // The program file of the window's process (/proc/<pid>/exe); empty when unknown.
    QString program(quint32 window) const;
    // The largest icon of _NET_WM_ICON.
    QImage icon(quint32 window) const;

private:
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
    quint32 m_clientListAtom = 0;
    quint32 m_iconAtom = 0;
};
