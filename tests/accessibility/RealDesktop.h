#pragma once

#include "platform/AXTypes.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct FrontmostApplicationInfo;

// The product's Linux backends on the headless desktop, and the user's applications started on it.
// Backends are made when install() is called: an application launched before that was in front before
// any focus event could be seen; one launched after it is found through its focus events.
class RealDesktop
{
public:
    ~RealDesktop();

    // Makes fresh Linux backends (AT-SPI, workspace, clipboard, XTest scripts) and installs them.
    static void install();
    // Installs none: the backends made before are gone.
    static void uninstall();

    // Starts the program; null when it did not start. Terminated in stopAll() or at the latest here.
    QProcess* launch(const QString& program, const QStringList& arguments);
    // A process the launched one started and left (a launcher's), stopped with the others.
    void alsoStop(qint32 pid);
    void stopAll();

    // The process owning the active window, as X tells it; 0 when none.
    static qint32 activePid();
    // The X window's own name of the process's front window.
    static std::optional<QString> windowName(qint32 pid);
    // The system-wide focused element, if any.
    static std::optional<AXUIElement> focused();
    static QString stringAttribute(const AXUIElement& element, const QString& attribute);

private:
    std::vector<std::unique_ptr<QProcess>> m_apps;
    QList<qint32> m_others;
};
