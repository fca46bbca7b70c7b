#include "platform/linux/desktop/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <sys/stat.h>

namespace {

// What tells that a folder of entries changed without reading its files: an entry added, removed or
// replaced changes the folder's modification time or its number of names (the time alone may not move
// within one clock tick).
QStringList folderStamps(const QStringList& dirs)
{
    QStringList stamps;
    QStringList pending = dirs;
    while (!pending.isEmpty()) {
        const QString dir = pending.takeFirst();
        struct stat info
        { };
        if (::stat(QFile::encodeName(dir).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        const QDir folder(dir);
        const QStringList names = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        stamps.append(QStringLiteral("%1 %2.%3 %4")
                          .arg(dir)
                          .arg(qint64(info.st_mtim.tv_sec))
                          .arg(qint64(info.st_mtim.tv_nsec))
                          .arg(names.size()));
        for (const QString& sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            pending.append(folder.filePath(sub));
    }
    return stamps;
}

QStringList executablesOf(qint32 pid)
{
    QStringList names;
    if (pid <= 0)
        return names;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty())
        names.append(QFileInfo(exe).fileName());
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            names.append(QFileInfo(QString::fromLocal8Bit(argv0)).fileName());
    }
    return names;
}

} // namespace

QStringList DesktopEntries::directories()
{
    QStringList dirs;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    dirs.append(dataHome + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir + QStringLiteral("/applications"));
    }
    return dirs;
}

std::optional<DesktopEntries::Entry> DesktopEntries::read(const QString& path, const QString& id)
{
    QFile file(path);
    // No application entry comes near this size; anything larger is not read whole.
    constexpr qint64 maximumSize = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumSize)
        return std::nullopt;
    std::optional<Entry> entry = DesktopEntry::parse(file.read(maximumSize), QLocale().name());
    if (entry) {
        entry->id = id;
        entry->path = path;
    }
    return entry;
}

void DesktopEntries::load(bool force)
{
    // A miss is remembered until the folders change: an application without an entry is asked about at
    // every activation.
    if (m_loaded && (!force || folderStamps(directories()) == m_stamps))
        return;
    m_loaded = true;
    m_stamps = folderStamps(directories());
    m_entries.clear();
    QSet<QString> seen;
    for (const QString& dir : directories()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(dir).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(u'/', u'-');
            // The first directory holding an id wins, also when its entry is hidden.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (auto entry = read(path, id))
                m_entries.append(*entry);
        }
    }
}

std::optional<DesktopEntries::Entry> DesktopEntries::find(const QString& wmInstance, const QString& wmClass, qint32 pid)
{
    for (const bool force : {false, true}) {
        load(force);
        const std::optional<Entry> found = match(wmInstance, wmClass, pid);
        // An entry removed since the last read (an uninstalled program) must not answer.
        if (found && QFileInfo::exists(found->path))
            return found;
        if (found)
            m_loaded = false;
    }
    return std::nullopt;
}

std::optional<DesktopEntries::Entry>
DesktopEntries::match(const QString& wmInstance, const QString& wmClass, qint32 pid) const
{
    for (const Entry& entry : m_entries) {
        if (!entry.startupWMClass.isEmpty() && (entry.startupWMClass == wmClass || entry.startupWMClass == wmInstance))
            return entry;
    }
    const auto namedAfterClass = [&](const Entry& entry) {
        const QString last = entry.id.section(u'.', -1);
        return (!wmInstance.isEmpty() && last.compare(wmInstance, Qt::CaseInsensitive) == 0)
            || (!wmClass.isEmpty() && last.compare(wmClass, Qt::CaseInsensitive) == 0);
    };
    // One program can have several entries (its settings dialog starts it too): the one named after
    // the window's class is the program itself.
    const QStringList executables = executablesOf(pid);
    std::optional<Entry> byExecutable;
    for (const Entry& entry : m_entries) {
        if (entry.executable.isEmpty() || !executables.contains(entry.executable))
            continue;
        if (namedAfterClass(entry))
            return entry;
        if (!byExecutable)
            byExecutable = entry;
    }
    if (byExecutable)
        return byExecutable;
    for (const Entry& entry : m_entries) {
        if (namedAfterClass(entry))
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntries::Entry> DesktopEntries::byId(const QString& id)
{
    for (const bool force : {false, true}) {
        load(force);
        for (const Entry& entry : std::as_const(m_entries)) {
            if (entry.id == id && QFileInfo::exists(entry.path))
                return entry;
            if (entry.id == id)
                m_loaded = false;
        }
    }
    return std::nullopt;
}
