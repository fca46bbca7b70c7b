#pragma once

#include "prompt/PromptViewModel.h"
#include "ui/SystemColors.h"

#include <QString>
#include <optional>

// What the prompt row's status badge shows: a symbol and a text, both in one system colour, with the
// spacing between them.
struct StatusBadge
{
    QString symbol;
    QString text;
    SystemColor color = SystemColor::systemGray;
    int spacing = 2;

    // Nothing for no indicator, and for an error that is not a provider error (it has no text to show).
    static std::optional<StatusBadge> forIndicator(const std::optional<PromptViewModel::ActionIndicator>& indicator);
};
