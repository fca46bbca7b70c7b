#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Web pages the application opens are configured in its information dictionary, not compiled in.
namespace WebAddress {

// The http(s) address under the key; nothing when the key is missing or its text does not form one.
std::optional<QUrl> fromInfoDictionary(const QString& key);

// A page of the site at the key's address, by its absolute path ("/help.html").
std::optional<QUrl> pageOfSite(const QString& siteKey, const QString& path);

} // namespace WebAddress
