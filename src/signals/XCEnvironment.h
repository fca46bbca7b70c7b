#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// The application's own identity, through which it recognises itself among the frontmost applications.
namespace XCEnvironment {

// The platform bundle's information dictionary, read on first use and kept until the next Platform::install(). Stops
// the process with "An error occurred while reading Info.plist content" when the bundle has none.
QVariantMap infoDictionary();

// "CFBundleIdentifier" when it is a string, nothing when it is of another type. Stops the process
// when the key is missing: that is a packaging fault, not something a user can cause.
std::optional<QString> bundleIdentifier();

// Two absent identifiers count as equal.
inline bool isSameApplication(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a == b;
}

} // namespace XCEnvironment
