#pragma once

#include "platform/LoginItems.h"

#include <QString>

// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<desktopId>.desktop
// (~/.config when XDG_CONFIG_HOME is unset or relative), written and removed atomically.
class XdgAutostartLoginItems : public LoginItems
{
public:
    // desktopId names the entry (the bundle identifier); executable is what the entry starts.
    XdgAutostartLoginItems(QString desktopId, QString executable, QString applicationName);

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    QString entryPath() const;

private:
    QString m_desktopId;
    QString m_executable;
    QString m_applicationName;
};
