#pragma once

#include "prompt/views/MarkdownInlineWriter.h"
#include "prompt/views/MarkdownRenderer.h"
#include "prompt/views/TextCodeSyntaxHighlighter.h"

#include <QString>
#include <QTextCursor>
#include <QTextFormat>

class QTextDocument;
class QTextList;
struct cmark_node;

// Appends cmark-gfm blocks (paragraphs, headings, code blocks, quotes, lists, tables) to the end of a
// document, one top-level block at a time.
class MarkdownBlockWriter
{
public:
    static constexpr int kCodeBlockProperty = QTextFormat::UserProperty + 1;
    static constexpr qreal kQuoteIndent = 16;
    static constexpr qreal kIndentWidth = 22;

    // `fresh`: the document ends in an empty block the next block may take over instead of adding one.
    MarkdownBlockWriter(QTextDocument* document,
                        qreal bodySize,
                        ColorScheme scheme,
                        const MarkdownRenderer::ImageProvider& images,
                        qreal maximumImageWidth,
                        bool fresh);

    bool fresh() const { return m_fresh; }
    int position() const { return m_cursor.position(); }

    void block(cmark_node* node);

private:
    struct BlockContext
    {
        int quoteLevel = 0;
        int listLevel = 0;
        bool tight = false;
        // The bullet or number goes on the first paragraph of an item.
        const QTextListFormat* listFormat = nullptr;
        QTextList** list = nullptr;
        bool* firstInItem = nullptr;
        QString itemPrefix;
    };

    void block(cmark_node* node, const BlockContext& context);
    QTextBlockFormat blockFormat(const BlockContext& context) const;
    QTextCharFormat baseFormat(const BlockContext& context) const;
    void beginBlock(const QTextBlockFormat& format, const QTextCharFormat& charFormat = {});
    void joinList(const BlockContext& context);
    void paragraph(cmark_node* node, const BlockContext& context);
    void heading(cmark_node* node, const BlockContext& context);
    void codeBlock(cmark_node* node, const BlockContext& context);
    void list(cmark_node* node, const BlockContext& context);
    void table(cmark_node* node, const BlockContext& context);

    QTextCursor m_cursor;
    qreal m_bodySize;
    ColorScheme m_scheme;
    TextCodeSyntaxHighlighter m_highlighter;
    QString m_monospaceFamily;
    MarkdownInlineWriter m_inlines;
    bool m_fresh;
};
