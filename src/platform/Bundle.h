#pragma once

#include <QVariantMap>
#include <optional>

// The application's own package: its information dictionary ("CFBundleIdentifier",
// "CFBundleShortVersionString", ...).
class Bundle
{
public:
    virtual ~Bundle() = default;

    // Nothing when the package carries no readable dictionary.
    virtual std::optional<QVariantMap> infoDictionary() const = 0;
};
