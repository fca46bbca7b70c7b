#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// One application entry of the desktop (an XDG .desktop file). Any program may install one, so its
// contents are read as untrusted text.
struct DesktopEntry
{
    QString id; // "org.xfce.mousepad" for .../applications/org.xfce.mousepad.desktop
    QString path;
    QString name; // localized when the entry has a translation for the locale
    QString icon;
    QString startupWMClass;
    QString executable; // the file name of Exec's program, without its folder or arguments
    QStringList categories;

    // The entry a file holds: its [Desktop Entry] group, when that describes a visible application.
    // locale: "de_DE" (a translation for "de_DE" is preferred to one for "de").
    static std::optional<DesktopEntry> parse(const QByteArray& contents, const QString& locale);
    // The first word of an Exec value, quotes and their escapes removed.
    static QString programOf(const QString& exec);

    bool operator==(const DesktopEntry&) const = default;
};
