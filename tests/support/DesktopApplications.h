#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The user's applications on the headless desktop, started as a user would (Qt 5 and LibreOffice
// with their accessibility on); DesktopDriver presses the keys in them.
class DesktopApplications
{
public:
    ~DesktopApplications();

    // Starts the program; null when it did not start. Stopped in stopAll() or at the latest here.
    QProcess* launch(const QString& program, const QStringList& arguments);
    // A process the launched one started and left behind (a launcher's), stopped with the others.
    void alsoStop(qint32 pid);
    void stopAll();

private:
    std::vector<std::unique_ptr<QProcess>> m_apps;
    QList<qint32> m_others;
};
