#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and display: two would fight over the hotkey and the tray. A second start
// asks the first to show the prompt panel and then leaves.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // serverName: a local socket path, private to the user.
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's copy on this display, in the user's runtime directory.
    static QString defaultServerName(const QString& bundleIdentifier);

    // True when this is the first copy: it now answers later starts. False when a running copy took the
    // request to show its panel. Waits at most a short while for that copy: call before the event loop.
    bool claim();

Q_SIGNALS:
    // A later start asked this copy to show the prompt panel.
    void activationRequested();

private:
    void answer();

    const QString m_serverName;
    QLocalServer* m_server = nullptr;
};
