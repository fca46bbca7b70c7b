#pragma once

#include <QImage>
#include <QString>

class DesktopEntries;
class X11WindowProperties;

// The icon that stands for an application's file: a desktop entry's icon (by theme name or path), else
// the icon an open window of the program shows, else the file's own icon; the generic application icon
// when none of them can be found, so that there is always an image.
class ApplicationIcons
{
public:
    ApplicationIcons(DesktopEntries& entries, const X11WindowProperties& windows);

    QImage iconForFile(const QString& path) const;

    static QImage generic();
    // A themed icon name, a file under /usr/share/pixmaps or an absolute path; null when not found.
    static QImage named(const QString& icon);

private:
    QImage windowIconOfProgram(const QString& path) const;

    DesktopEntries& m_entries;
    const X11WindowProperties& m_windows;
};
