#pragma once

#include <QString>

// The levels of the quick-action menu, the key of the quick-action table (the name is spelled so).
enum class QuickActionMenuHiearchyLevel
{
    empty,
    initial,
    main,
    askAI,
    askAIWithTextActions,
    cancel,
    translate,
    changeTone,
    developerUtilities,
};

namespace QuickActionMenuHiearchyLevels {

// The case name, for logs and test output.
QString caseName(QuickActionMenuHiearchyLevel level);

} // namespace QuickActionMenuHiearchyLevels
