#include "prompt/PromptLength.h"

#include <QTextBoundaryFinder>

namespace PromptLength {

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace PromptLength
