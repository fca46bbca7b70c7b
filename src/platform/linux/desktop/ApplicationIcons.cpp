#include "platform/linux/desktop/ApplicationIcons.h"

#include "platform/linux/desktop/DesktopEntries.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

namespace {

constexpr int iconSize = 128;

} // namespace

ApplicationIcons::ApplicationIcons(DesktopEntries& entries, const X11WindowProperties& windows)
    : m_entries(entries)
    , m_windows(windows)
{ }

QImage ApplicationIcons::generic()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    QImage image(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x9e, 0x9e, 0x9e));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 8, iconSize - 16, iconSize - 16), 20, 20);
    return image;
}

QImage ApplicationIcons::named(const QString& icon)
{
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return QImage(icon);
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        const QImage image(QStringLiteral("/usr/share/pixmaps/") + icon + QString::fromLatin1(extension));
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage ApplicationIcons::iconForFile(const QString& path) const
{
    if (path.endsWith(QStringLiteral(".desktop"))) {
        if (const auto entry = m_entries.byId(QFileInfo(path).completeBaseName())) {
            const QImage image = named(entry->icon);
            if (!image.isNull())
                return image;
        }
        return generic();
    }
    // A program without a desktop entry: the icon its open window shows.
    const QImage shown = windowIconOfProgram(path);
    if (!shown.isNull())
        return shown;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFileInfo::exists(path)) {
        const QImage image = QFileIconProvider().icon(QFileInfo(path)).pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    return generic();
}

QImage ApplicationIcons::windowIconOfProgram(const QString& path) const
{
    if (path.isEmpty())
        return {};
    const QList<quint32> windows = m_windows.clientWindows();
    for (const quint32 window : windows) {
        if (m_windows.program(window) != path)
            continue;
        const QImage icon = m_windows.icon(window);
        if (!icon.isNull())
            return icon;
    }
    return {};
}
