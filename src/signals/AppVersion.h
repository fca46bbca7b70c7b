#pragma once

#include <QString>
#include <optional>

// "CFBundleShortVersionString" of the platform bundle's information dictionary when it is a string;
// nothing without a dictionary, an entry, or with an entry of another type. Read on every call.
std::optional<QString> currentAppVersion();
