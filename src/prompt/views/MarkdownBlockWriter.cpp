#include "prompt/views/MarkdownBlockWriter.h"

#include "prompt/views/CmarkTree.h"
#include "ui/TextStyles.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmark-gfm-core-extensions.h>

MarkdownBlockWriter::MarkdownBlockWriter(QTextDocument* document,
                                         qreal bodySize,
                                         ColorScheme scheme,
                                         const MarkdownRenderer::ImageProvider& images,
                                         qreal maximumImageWidth,
                                         bool fresh)
    : m_cursor(document)
    , m_bodySize(bodySize)
    , m_scheme(scheme)
    , m_highlighter(TextOutputFormat(scheme == ColorScheme::dark ? TextOutputFormat::Theme::dark()
                                                                 : TextOutputFormat::Theme::light()))
    , m_monospaceFamily(TextStyles::monospacedFont(bodySize).family())
    , m_inlines(document, scheme, images, maximumImageWidth, m_monospaceFamily)
    , m_fresh(fresh)
{
    m_cursor.movePosition(QTextCursor::End);
}

void MarkdownBlockWriter::block(cmark_node* node)
{
    block(node, BlockContext{});
}

void MarkdownBlockWriter::block(cmark_node* node, const BlockContext& context)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
        paragraph(node, context);
        return;
    case CMARK_NODE_HEADING:
        heading(node, context);
        return;
    case CMARK_NODE_CODE_BLOCK:
        codeBlock(node, context);
        return;
    case CMARK_NODE_BLOCK_QUOTE: {
        BlockContext inner = context;
        ++inner.quoteLevel;
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
            block(child, inner);
        return;
    }
    case CMARK_NODE_LIST:
        list(node, context);
        return;
    case CMARK_NODE_THEMATIC_BREAK: {
        QTextBlockFormat format = blockFormat(context);
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        beginBlock(format);
        return;
    }
    case CMARK_NODE_HTML_BLOCK:
        // Raw HTML is never shown or interpreted.
        return;
    default:
        break;
    }
    if (CmarkTree::typeIs(node, "table")) {
        table(node, context);
        return;
    }
    // Anything else with block children (an unknown extension node): its children in order.
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        block(child, context);
}

QTextBlockFormat MarkdownBlockWriter::blockFormat(const BlockContext& context) const
{
    QTextBlockFormat format;
    format.setLeftMargin(context.quoteLevel * kQuoteIndent);
    format.setBottomMargin(context.tight ? 2 : qRound(m_bodySize * 0.6));
    if (context.listLevel > 0)
        format.setIndent(context.listLevel);
    return format;
}

QTextCharFormat MarkdownBlockWriter::baseFormat(const BlockContext& context) const
{
    QTextCharFormat format;
    if (context.quoteLevel > 0)
        format.setForeground(SystemColors::color(SystemColor::secondaryLabel, m_scheme));
    return format;
}

void MarkdownBlockWriter::beginBlock(const QTextBlockFormat& format, const QTextCharFormat& charFormat)
{
    if (m_fresh) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);
        m_fresh = false;
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
}

// Puts the current block into the item's list when it is the item's first.
void MarkdownBlockWriter::joinList(const BlockContext& context)
{
    if (!context.firstInItem || !*context.firstInItem)
        return;
    *context.firstInItem = false;
    if (!*context.list)
        *context.list = m_cursor.createList(*context.listFormat);
    else
        (*context.list)->add(m_cursor.block());
    if (!context.itemPrefix.isEmpty())
        m_cursor.insertText(context.itemPrefix, baseFormat(context));
}

void MarkdownBlockWriter::paragraph(cmark_node* node, const BlockContext& context)
{
    beginBlock(blockFormat(context));
    joinList(context);
    m_inlines.inlines(node, m_cursor, baseFormat(context));
}

void MarkdownBlockWriter::heading(cmark_node* node, const BlockContext& context)
{
    static constexpr qreal scale[] = {1.6, 1.35, 1.15, 1.0, 0.9, 0.85};
    const int level = qBound(1, cmark_node_get_heading_level(node), 6);
    QTextBlockFormat format = blockFormat(context);
    format.setTopMargin(qRound(m_bodySize * 0.4));
    format.setBottomMargin(qRound(m_bodySize * 0.4));
    QTextCharFormat charFormat = baseFormat(context);
    charFormat.setFontWeight(QFont::Bold);
    charFormat.setProperty(QTextFormat::FontPixelSize, qRound(m_bodySize * scale[level - 1]));
    beginBlock(format, charFormat);
    joinList(context);
    m_inlines.inlines(node, m_cursor, charFormat);
}

void MarkdownBlockWriter::codeBlock(cmark_node* node, const BlockContext& context)
{
    QString code = CmarkTree::literal(node);
    if (code.endsWith(QLatin1Char('\n')))
        code.chop(1);
    std::optional<QString> language;
    if (cmark_node_get_fence_info(node)) {
        const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
        if (!info.isEmpty())
            language = info.section(QLatin1Char(' '), 0, 0);
    }
    if (context.firstInItem && *context.firstInItem) {
        beginBlock(blockFormat(context));
        joinList(context);
    }
    const StyledText styled = m_highlighter.highlightCode(code, language);

    QTextFrameFormat frameFormat;
    frameFormat.setBorder(0);
    frameFormat.setPadding(MarkdownRenderer::kCodeBlockPadding);
    frameFormat.setTopMargin(2);
    frameFormat.setBottomMargin(MarkdownRenderer::kCodeBlockPadding);
    frameFormat.setLeftMargin(context.quoteLevel * kQuoteIndent + context.listLevel * kIndentWidth);
    frameFormat.setProperty(kCodeBlockProperty, true);
    QTextFrame* frame = m_cursor.insertFrame(frameFormat);
    Q_UNUSED(frame);

    QTextBlockFormat lineFormat;
    lineFormat.setNonBreakableLines(true);
    m_cursor.setBlockFormat(lineFormat);
    QTextCharFormat codeFormat;
    codeFormat.setFontFamilies({m_monospaceFamily});
    codeFormat.setFontFixedPitch(true);
    codeFormat.setProperty(QTextFormat::FontPixelSize, qRound(m_bodySize));
    m_cursor.setBlockCharFormat(codeFormat);
    for (const StyledRun& run : styled.runs) {
        QTextCharFormat runFormat = codeFormat;
        if (run.color)
            runFormat.setForeground(*run.color);
        m_cursor.insertText(run.text, runFormat);
    }
    m_cursor.movePosition(QTextCursor::End);
    m_fresh = true;
}

void MarkdownBlockWriter::list(cmark_node* node, const BlockContext& context)
{
    QTextListFormat format;
    const int level = context.listLevel + 1;
    if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
        format.setStyle(QTextListFormat::ListDecimal);
    } else {
        static constexpr QTextListFormat::Style bullets[] = {
            QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare};
        format.setStyle(bullets[(level - 1) % 3]);
    }
    format.setIndent(level);
    QTextList* textList = nullptr;
    for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
        bool first = true;
        BlockContext inner = context;
        inner.listLevel = level;
        inner.tight = cmark_node_get_list_tight(node);
        inner.listFormat = &format;
        inner.list = &textList;
        inner.firstInItem = &first;
        inner.itemPrefix.clear();
        if (CmarkTree::typeIs(item, "tasklist"))
            inner.itemPrefix = cmark_gfm_extensions_get_tasklist_item_checked(item) ? QStringLiteral("\u2611 ")
                                                                                    : QStringLiteral("\u2610 ");
        cmark_node* child = cmark_node_first_child(item);
        if (!child || cmark_node_get_type(child) == CMARK_NODE_LIST) {
            beginBlock(blockFormat(inner));
            joinList(inner);
        }
        for (; child; child = cmark_node_next(child)) {
            // A nested list starts its own numbering and bullets.
            if (cmark_node_get_type(child) == CMARK_NODE_LIST) {
                BlockContext nested = inner;
                nested.firstInItem = nullptr;
                nested.list = nullptr;
                nested.itemPrefix.clear();
                block(child, nested);
            } else {
                block(child, inner);
            }
        }
    }
}

void MarkdownBlockWriter::table(cmark_node* node, const BlockContext& context)
{
    const int columns = cmark_gfm_extensions_get_table_columns(node);
    int rows = 0;
    for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row))
        ++rows;
    if (rows == 0 || columns == 0)
        return;
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);

    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(SystemColors::color(SystemColor::separator, m_scheme));
    format.setBorderCollapse(true);
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setBottomMargin(qRound(m_bodySize * 0.6));
    format.setLeftMargin(context.quoteLevel * kQuoteIndent + context.listLevel * kIndentWidth);
    if (context.firstInItem && *context.firstInItem) {
        beginBlock(blockFormat(context));
        joinList(context);
    }
    QTextTable* textTable = m_cursor.insertTable(rows, columns, format);
    int r = 0;
    for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row), ++r) {
        const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
        int c = 0;
        for (cmark_node* cell = cmark_node_first_child(row); cell && c < columns; cell = cmark_node_next(cell), ++c) {
            QTextCursor cellCursor = textTable->cellAt(r, c).firstCursorPosition();
            QTextBlockFormat cellBlock;
            switch (alignments ? alignments[c] : 0) {
            case 'c':
                cellBlock.setAlignment(Qt::AlignHCenter);
                break;
            case 'r':
                cellBlock.setAlignment(Qt::AlignRight);
                break;
            default:
                cellBlock.setAlignment(Qt::AlignLeft);
            }
            cellCursor.setBlockFormat(cellBlock);
            QTextCharFormat cellFormat = baseFormat(context);
            if (header)
                cellFormat.setFontWeight(QFont::Bold);
            m_inlines.inlines(cell, cellCursor, cellFormat);
        }
    }
    m_cursor.movePosition(QTextCursor::End);
    m_fresh = true;
}
