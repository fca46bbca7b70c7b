#pragma once

#include "prompt/QuickActionItem.h"
#include "prompt/QuickActionMenuHiearchyLevel.h"

#include <QList>
#include <QUuid>
#include <optional>

// Where the keys and the back button lead in the quick-action menu.
namespace QuickActionNavigation {

// The level "back" returns to; none from a top level.
std::optional<QuickActionMenuHiearchyLevel> parentLevel(QuickActionMenuHiearchyLevel level);

// The listed item with `id`.
std::optional<QuickActionItem> itemWithId(const QList<QuickActionItem>& items, const std::optional<QUuid>& id);

// The id of the item `step` places from the one with `id`; none past either end or when `id` is not listed.
std::optional<QUuid> neighbourId(const QList<QuickActionItem>& items, const std::optional<QUuid>& id, int step);

} // namespace QuickActionNavigation
