#pragma once

#include <QMetaType>

// The two places of the prompt view that can hold the keyboard focus; shared by the view and its model.
enum class FocusedField
{
    promptField,
    menuField,
};

Q_DECLARE_METATYPE(FocusedField)
