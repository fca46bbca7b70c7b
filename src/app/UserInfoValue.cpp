#include "app/UserInfoValue.h"

std::optional<double> UserInfoValue::cgFloat(const QVariantHash& userInfo, const QString& key)
{
    const auto it = userInfo.constFind(key);
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::Double)
        return std::nullopt;
    return it->toDouble();
}
