#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

JsonFileUserDefaults::JsonFileUserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{ }

QString JsonFileUserDefaults::defaultFilePath()
{
    // GenericConfigLocation follows $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TavolinAI/settings.json");
}

QVariant JsonFileUserDefaults::object(const QString& key) const
{
    const QMutexLocker lock(&m_mutex);
    loadIfNeeded();
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? QVariant() : it->toVariant();
}

void JsonFileUserDefaults::setBool(const QString& key, bool value)
{
    change(key, QJsonValue(value));
}

void JsonFileUserDefaults::setString(const QString& key, const QString& value)
{
    change(key, QJsonValue(value));
}

void JsonFileUserDefaults::removeObject(const QString& key)
{
    change(key, std::nullopt);
}

void JsonFileUserDefaults::change(const QString& key, std::optional<QJsonValue> value)
{
    const QMutexLocker lock(&m_mutex);
    loadIfNeeded();
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    m_ownChanges.insert(key, std::move(value));
    write();
}

void JsonFileUserDefaults::loadIfNeeded() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    QJsonObject contents;
    QString problem;
    if (readFile(contents, problem) == FileState::broken)
        setAside(problem);
    else
        m_values = contents;
}

JsonFileUserDefaults::FileState JsonFileUserDefaults::readFile(QJsonObject& contents, QString& problem) const
{
    QFile file(m_filePath);
    if (!file.exists())
        return FileState::missing;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return FileState::broken;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        problem = error.errorString();
        return FileState::broken;
    }
    if (!document.isObject()) {
        problem = QStringLiteral("not a JSON object");
        return FileState::broken;
    }
    contents = document.object();
    return FileState::readable;
}

void JsonFileUserDefaults::setAside(const QString& problem) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_filePath, aside)) {
        warnOnce(m_warnedRead,
                 QStringLiteral("Settings file %1 could not be read (%2); using the defaults. It was kept as %3.")
                     .arg(m_filePath, problem, aside));
    } else {
        m_writesDisabled = true;
        warnOnce(m_warnedRead,
                 QStringLiteral("Settings file %1 could not be read (%2) nor moved aside; using the defaults, and "
                                "changes will not be saved so that the file stays as it is.")
                     .arg(m_filePath, problem));
    }
}

void JsonFileUserDefaults::write()
{
    if (m_writesDisabled)
        return;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        reportWriteFailure(QStringLiteral("cannot create %1").arg(info.absolutePath()));
        return;
    }
    // Serialises the read-merge-write with other instances; if the lock cannot be had (a stale lock of a
    // hung process, a full disk), writing anyway keeps this process's settings.
    QLockFile fileLock(m_filePath + QStringLiteral(".lock"));
    fileLock.setStaleLockTime(10000);
    fileLock.tryLock(2000);

    // A missing or broken file leaves merged empty.
    QJsonObject merged;
    QString problem;
    if (readFile(merged, problem) == FileState::broken) {
        setAside(problem);
        if (m_writesDisabled)
            return;
    }
    for (auto it = m_ownChanges.cbegin(); it != m_ownChanges.cend(); ++it) {
        if (it.value())
            merged.insert(it.key(), *it.value());
        else
            merged.remove(it.key());
    }

    // Unbuffered: every write reaches the disk here, where its failure can be seen with its cause.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reportWriteFailure(file.errorString());
        return;
    }
    // commit() would rename whatever reached the disk, even after a failed write (a full disk): only a file
    // written whole may replace the old one.
    const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);
    for (qint64 written = 0; written < bytes.size();) {
        // A short write gives no cause; the next one fails at once and names it (no space, file too large).
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            reportWriteFailure(reason);
            return;
        }
        written += count;
    }
    if (!file.commit()) {
        reportWriteFailure(file.errorString());
        return;
    }
    m_values = merged;
    m_warnedWrite = false;
}

void JsonFileUserDefaults::reportWriteFailure(const QString& reason)
{
    warnOnce(m_warnedWrite,
             QStringLiteral("🔴 Settings could not be saved to %1 (%2); the file is left as it was and the changes "
                            "are kept in memory")
                 .arg(m_filePath, reason));
}

void JsonFileUserDefaults::warnOnce(bool& warned, const QString& text) const
{
    if (warned)
        return;
    warned = true;
    Log::warning(lcPlatform(), text);
}
