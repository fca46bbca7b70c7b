#pragma once

#include "platform/UserDefaults.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <optional>

// The user defaults as one JSON object in a file (by default $XDG_CONFIG_HOME/TavolinAI/settings.json).
// Each write replaces the file atomically (QSaveFile), so a crash mid-write leaves the previous file.
// Before writing, the file is read again and this process's own changes are laid over it, so keys
// another instance wrote meanwhile survive and no key this process wrote is ever lost. A file that
// cannot be read or parsed reads as empty and is renamed aside with a ".corrupt-<time>" suffix, never
// deleted; a warning is logged once. A write that fails (a full disk) leaves the file as it was and is
// logged once until a write works again; the values stay in memory and go into the next write. Thread-safe.
class JsonFileUserDefaults : public UserDefaults
{
public:
    explicit JsonFileUserDefaults(QString filePath = defaultFilePath());

    static QString defaultFilePath();

    QVariant object(const QString& key) const override;
    void setBool(const QString& key, bool value) override;
    void setString(const QString& key, const QString& value) override;
    void removeObject(const QString& key) override;

    const QString& filePath() const { return m_filePath; }

private:
    enum class FileState
    {
        missing,
        readable,
        broken,
    };

    void loadIfNeeded() const;
    FileState readFile(QJsonObject& contents, QString& problem) const;
    void setAside(const QString& problem) const;
    void change(const QString& key, std::optional<QJsonValue> value);
    void write();
    void reportWriteFailure(const QString& reason);
    void warnOnce(bool& warned, const QString& text) const;

    const QString m_filePath;
    mutable QMutex m_mutex;
    mutable QJsonObject m_values;
    mutable bool m_loaded = false;
    // Set when a broken file could not be moved aside: writing would destroy it.
    mutable bool m_writesDisabled = false;
    mutable bool m_warnedRead = false;
    // Set by a failed write, cleared by one that works: a streak of failures is said once.
    bool m_warnedWrite = false;
    // Every key this process set (a value) or removed (nothing), applied over each fresh read.
    QHash<QString, std::optional<QJsonValue>> m_ownChanges;
};
