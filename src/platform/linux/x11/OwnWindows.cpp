#include "platform/linux/x11/OwnWindows.h"

#include <QGuiApplication>
#include <QWindow>

QSet<quint32> OwnWindows::ids()
{
    QSet<quint32> ids;
    if (!qGuiApp)
        return ids;
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
        // winId() would create a native window for one that has none yet.
        if (window->handle())
            ids.insert(static_cast<quint32>(window->winId()));
    }
    return ids;
}

QWindow* OwnWindows::find(quint32 id)
{
    if (!qGuiApp || !id)
        return nullptr;
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        if (window->handle() && static_cast<quint32>(window->winId()) == id)
            return window;
    }
    return nullptr;
}

bool OwnWindows::isPanel(quint32 id)
{
    const QWindow* window = find(id);
    if (!window)
        return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}
