#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The software-update check. checkForUpdates is the check the user asks for: it ends with exactly one of
// updateAvailable, upToDate or checkFailed, for the application to show.
class Updater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual void startUpdater() = 0;
    // Does nothing while canCheckForUpdates is false.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    // link: the release's web page; empty when it has none that may be opened.
    void updateAvailable(const QString& version, const QString& currentVersion, const QUrl& link);
    void upToDate(const QString& currentVersion);
    void checkFailed(const QString& reason);
};
