#pragma once

#include <QString>

// One entry of a provider's model list; name is what is stored in the settings and sent to the provider.
struct SettingsModelItem
{
    QString name;

    bool operator==(const SettingsModelItem&) const = default;
};
