#include "prompt/QuickActionNavigation.h"

#include <algorithm>

namespace QuickActionNavigation {

using Level = QuickActionMenuHiearchyLevel;

std::optional<Level> parentLevel(Level level)
{
    switch (level) {
    case Level::askAI:
    case Level::askAIWithTextActions:
        return Level::main;
    case Level::translate:
    case Level::changeTone:
    case Level::developerUtilities:
        return Level::askAI;
    case Level::empty:
    case Level::initial:
    case Level::main:
    case Level::cancel:
        break;
    }
    return std::nullopt;
}

namespace {

QList<QuickActionItem>::const_iterator find(const QList<QuickActionItem>& items, const std::optional<QUuid>& id)
{
    return std::find_if(items.cbegin(), items.cend(), [&id](const QuickActionItem& item) { return id == item.id; });
}

} // namespace

std::optional<QuickActionItem> itemWithId(const QList<QuickActionItem>& items, const std::optional<QUuid>& id)
{
    const auto position = find(items, id);
    if (position == items.cend())
        return std::nullopt;
    return *position;
}

std::optional<QUuid> neighbourId(const QList<QuickActionItem>& items, const std::optional<QUuid>& id, int step)
{
    const auto position = find(items, id);
    if (position == items.cend())
        return std::nullopt;
    const qsizetype index = std::distance(items.cbegin(), position) + step;
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index).id;
}

} // namespace QuickActionNavigation
