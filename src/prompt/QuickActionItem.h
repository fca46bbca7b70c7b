#pragma once

#include "prompt/QuickActionItemBehavior.h"
#include "prompt/QuickActionMenuHiearchyLevel.h"

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

// One entry of the quick-action menu. id, icon, actionIcon and isDefaultAction are fixed once the table is
// built; the rest may be edited on a copy. Equality compares every field, id first, so two entries built
// separately never compare equal while a copy equals its original.
struct QuickActionItem
{
    QUuid id;
    QString icon;
    QString title; // the insert entry's title is a format with one "%@" for the application name
    QString actionIcon;
    bool isDefaultAction = false;
    std::optional<QuickActionMenuHiearchyLevel> child;
    QuickActionItemBehavior behavior = QuickActionItemBehavior::asisPrompt;
    bool supportsModelSelection = false;
    QString instructions;

    friend bool operator==(const QuickActionItem&, const QuickActionItem&) = default;
};

Q_DECLARE_METATYPE(QuickActionItem)
