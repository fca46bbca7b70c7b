#pragma once

#include <QString>

// How long a prompt is, as the panel's length rules count it.
namespace PromptLength {

// User-perceived characters (grapheme clusters): an emoji or an accented letter counts once.
qsizetype characterCount(const QString& text);

} // namespace PromptLength
