#pragma once

#include "prompt/views/TextOutputFormat.h"

#include <QString>
#include <optional>

// The code highlighter of the answer view: a block without a language tag stays plain; a tagged block,
// whatever language it names, goes through GNU source-highlight with the one grammar all code shares.
class TextCodeSyntaxHighlighter
{
public:
    explicit TextCodeSyntaxHighlighter(TextOutputFormat format);

    StyledText highlightCode(const QString& code, const std::optional<QString>& language) const;

    const TextOutputFormat& format() const { return m_format; }

    // The grammar shared by every tagged block.
    static QString grammarFile();

private:
    TextOutputFormat m_format;
};
