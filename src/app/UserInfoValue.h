#pragma once

#include <QString>
#include <QVariantHash>
#include <optional>

// Values read out of a notification's user info, typed as their senders post them.
namespace UserInfoValue {

// A number posted as a double; none when missing or of another type.
std::optional<double> cgFloat(const QVariantHash& userInfo, const QString& key);

} // namespace UserInfoValue
