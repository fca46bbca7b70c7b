#pragma once

#include <QString>

// What choosing a quick-action entry does.
enum class QuickActionItemBehavior
{
    asisPrompt,
    completion,
    insert,
    subMenu,
    cancel,
    changeTone,
    regenerate,
    copyToClipboard,
    translate,
    spellAndGrammar,
    developerUtility,
};

namespace QuickActionItemBehaviors {

// The case name as it appears in log lines ("🔴 Unhandled behavior: subMenu").
QString caseName(QuickActionItemBehavior behavior);

} // namespace QuickActionItemBehaviors
