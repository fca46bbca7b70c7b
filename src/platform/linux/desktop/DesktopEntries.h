#pragma once

#include "platform/linux/desktop/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The desktop's application entries (XDG .desktop files under $XDG_DATA_HOME and $XDG_DATA_DIRS), read
// again when asked for something they did not know once the folders have changed since the last read.
class DesktopEntries
{
public:
    using Entry = DesktopEntry;

    // The entry of a running program: by StartupWMClass against WM_CLASS (instance or class), then by
    // executable (the file /proc/<pid>/exe points at or argv[0]), then by the entry id's last part
    // against WM_CLASS, ignoring case.
    std::optional<Entry> find(const QString& wmInstance, const QString& wmClass, qint32 pid);
    std::optional<Entry> byId(const QString& id);

    // Directories searched, most important first.
    static QStringList directories();

private:
    void load(bool force);
    std::optional<Entry> match(const QString& wmInstance, const QString& wmClass, qint32 pid) const;
    static std::optional<Entry> read(const QString& path, const QString& id);

    QList<Entry> m_entries;
    bool m_loaded = false;
    QStringList m_stamps;
};
