#include "app/UserScreen.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QGuiApplication>
#include <QScreen>

namespace UserScreen {

QRect availableArea()
{
    QScreen* screen = nullptr;
    if (Workspace* workspace = Platform::services().workspace.get()) {
        if (const std::optional<QRect> frame = workspace->frontmostWindowFrame())
            screen = QGuiApplication::screenAt(frame->center());
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint centredTopLeft(const QSize& size, const QRect& area)
{
    return {area.x() + (area.width() - size.width()) / 2, area.y() + qMax(0, (area.height() - size.height()) / 2)};
}

} // namespace UserScreen
