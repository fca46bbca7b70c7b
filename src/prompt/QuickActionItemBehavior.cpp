#include "prompt/QuickActionItemBehavior.h"

namespace QuickActionItemBehaviors {

QString caseName(QuickActionItemBehavior behavior)
{
    switch (behavior) {
    case QuickActionItemBehavior::asisPrompt:
        return QStringLiteral("asisPrompt");
    case QuickActionItemBehavior::completion:
        return QStringLiteral("completion");
    case QuickActionItemBehavior::insert:
        return QStringLiteral("insert");
    case QuickActionItemBehavior::subMenu:
        return QStringLiteral("subMenu");
    case QuickActionItemBehavior::cancel:
        return QStringLiteral("cancel");
    case QuickActionItemBehavior::changeTone:
        return QStringLiteral("changeTone");
    case QuickActionItemBehavior::regenerate:
        return QStringLiteral("regenerate");
    case QuickActionItemBehavior::copyToClipboard:
        return QStringLiteral("copyToClipboard");
    case QuickActionItemBehavior::translate:
        return QStringLiteral("translate");
    case QuickActionItemBehavior::spellAndGrammar:
        return QStringLiteral("spellAndGrammar");
    case QuickActionItemBehavior::developerUtility:
        return QStringLiteral("developerUtility");
    }
    return {};
}

} // namespace QuickActionItemBehaviors
