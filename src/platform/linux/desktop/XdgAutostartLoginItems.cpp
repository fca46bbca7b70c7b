#include "platform/linux/desktop/XdgAutostartLoginItems.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

namespace {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid and must be ignored.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The identifier becomes a file name: nothing that could leave the autostart folder or hide the file.
bool isSafeDesktopId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
    return pattern.match(id).hasMatch();
}

// Exec quoting: the program in double quotes, with ", `, $ and \ escaped by a backslash; % doubled.
QString quotedExec(const QString& program)
{
    QString escaped;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}

// The escapes of every string value, applied on top of the Exec quoting: a backslash doubled, line
// breaks and tabs as escapes (so a value stays on its line).
QString escapedValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(QString desktopId, QString executable, QString applicationName)
    : m_desktopId(std::move(desktopId))
    , m_executable(std::move(executable))
    , m_applicationName(std::move(applicationName))
{ }

QString XdgAutostartLoginItems::entryPath() const
{
    return configHome() + QStringLiteral("/autostart/") + m_desktopId + QStringLiteral(".desktop");
}

bool XdgAutostartLoginItems::isEnabled() const
{
    if (!isSafeDesktopId(m_desktopId))
        return false;
    const QString path = entryPath();
    if (!QFileInfo(path).isFile())
        return false;
    // An entry switched off by the desktop's own settings counts as off.
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")).toString() == QStringLiteral("true"))
        return false;
    return entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() != QStringLiteral("false");
}

bool XdgAutostartLoginItems::setEnabled(bool enabled)
{
    if (!isSafeDesktopId(m_desktopId)) {
        Log::warning(lcPlatform(), QStringLiteral("Launch at login: unusable application identifier"));
        return false;
    }
    const QString path = entryPath();
    if (!enabled) {
        if (!QFileInfo::exists(path))
            return true;
        return QFile::remove(path);
    }
    if (m_executable.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(escapedValue(m_applicationName), escapedValue(quotedExec(m_executable)));
    file.write(content.toUtf8());
    return file.commit();
}
