#pragma once

#include "prompt/QuickActionItem.h"
#include "prompt/QuickActionMenuHiearchyLevel.h"

#include <QList>
#include <QString>
#include <map>

// The whole quick-action menu: every level is a key, `empty` included (with an empty list).
using QuickActionMenuTable = std::map<QuickActionMenuHiearchyLevel, QList<QuickActionItem>>;

// The instructions sent with a typed prompt, and by every entry without instructions of its own.
QString genericInstructions();

// Builds the fixed table; every call draws fresh ids.
QuickActionMenuTable makeDefaultQuickActionMenu();
