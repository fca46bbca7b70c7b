#include "DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {

constexpr int reloadAfterSeconds = 10;

QString programOf(const QString& exec)
{
    // The first word of Exec, honouring double quotes.
    QString program;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (c == u'\\' && quoted && i + 1 < exec.size()) {
            program += exec.at(++i);
            continue;
        }
        if (c.isSpace() && !quoted)
            break;
        program += c;
    }
    return program;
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

std::optional<DesktopEntries::Entry> DesktopEntries::parse(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString locale = QLocale().name(); // "de_DE"
    const QString language = locale.section(u'_', 0, 0);
    Entry entry;
    entry.id = id;
    entry.path = path;
    QString localizedName;
    QString languageName;
    bool inMainGroup = false;
    bool hidden = false;
    QString type;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(locale))
            localizedName = value;
        else if (key == QStringLiteral("Name[%1]").arg(language))
            languageName = value;
        else if (key == QStringLiteral("Icon"))
            entry.icon = value;
        else if (key == QStringLiteral("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QStringLiteral("Exec"))
            entry.executable = QFileInfo(programOf(value)).fileName();
        else if (key == QStringLiteral("Hidden"))
            hidden = value == QStringLiteral("true");
        else if (key == QStringLiteral("Type"))
            type = value;
    }
    if (hidden || type != QStringLiteral("Application"))
        return std::nullopt;
    if (!localizedName.isEmpty())
        entry.name = localizedName;
    else if (!languageName.isEmpty())
        entry.name = languageName;
    return entry;
}

void DesktopEntries::load(bool force)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_loaded.isValid() && (!force || m_loaded.secsTo(now) < reloadAfterSeconds))
        return;
    m_loaded = now;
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
            if (auto entry = parse(path, id))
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
            m_loaded = {};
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
    const QStringList executables = executablesOf(pid);
    for (const Entry& entry : m_entries) {
        if (!entry.executable.isEmpty() && executables.contains(entry.executable))
            return entry;
    }
    for (const Entry& entry : m_entries) {
        const QString last = entry.id.section(u'.', -1);
        if ((!wmInstance.isEmpty() && last.compare(wmInstance, Qt::CaseInsensitive) == 0)
            || (!wmClass.isEmpty() && last.compare(wmClass, Qt::CaseInsensitive) == 0))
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
                m_loaded = {};
        }
    }
    return std::nullopt;
}
