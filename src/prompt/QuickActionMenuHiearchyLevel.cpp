#include "prompt/QuickActionMenuHiearchyLevel.h"

namespace QuickActionMenuHiearchyLevels {

QString caseName(QuickActionMenuHiearchyLevel level)
{
    switch (level) {
    case QuickActionMenuHiearchyLevel::empty:
        return QStringLiteral("empty");
    case QuickActionMenuHiearchyLevel::initial:
        return QStringLiteral("initial");
    case QuickActionMenuHiearchyLevel::main:
        return QStringLiteral("main");
    case QuickActionMenuHiearchyLevel::askAI:
        return QStringLiteral("askAI");
    case QuickActionMenuHiearchyLevel::askAIWithTextActions:
        return QStringLiteral("askAIWithTextActions");
    case QuickActionMenuHiearchyLevel::cancel:
        return QStringLiteral("cancel");
    case QuickActionMenuHiearchyLevel::translate:
        return QStringLiteral("translate");
    case QuickActionMenuHiearchyLevel::changeTone:
        return QStringLiteral("changeTone");
    case QuickActionMenuHiearchyLevel::developerUtilities:
        return QStringLiteral("developerUtilities");
    }
    return {};
}

} // namespace QuickActionMenuHiearchyLevels
