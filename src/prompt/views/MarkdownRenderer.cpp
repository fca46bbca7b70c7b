#include "prompt/views/MarkdownRenderer.h"

#include "prompt/views/TextCodeSyntaxHighlighter.h"
#include "ui/TextStyles.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cstring>
#include <memory>

namespace {

constexpr int kCodeBlockProperty = QTextFormat::UserProperty + 1;
constexpr qreal kQuoteIndent = 16;
constexpr qreal kIndentWidth = 22;

struct NodeDeleter
{
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct ParserDeleter
{
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using NodePtr = std::unique_ptr<cmark_node, NodeDeleter>;

NodePtr parse(const QByteArray& utf8)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    // Without CMARK_OPT_UNSAFE; raw HTML is dropped by the writer below anyway.
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8));
    for (const char* name : {"autolink", "strikethrough", "tagfilter", "tasklist", "table"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    return NodePtr(cmark_parser_finish(parser.get()));
}

bool typeIs(cmark_node* node, const char* name)
{
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

QString literal(cmark_node* node)
{
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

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

class Writer
{
public:
    Writer(QTextDocument* document,
           qreal bodySize,
           ColorScheme scheme,
           const MarkdownRenderer::ImageProvider& images,
           qreal maximumImageWidth,
           bool fresh)
        : m_document(document)
        , m_cursor(document)
        , m_bodySize(bodySize)
        , m_scheme(scheme)
        , m_images(images)
        , m_maximumImageWidth(maximumImageWidth)
        , m_highlighter(TextOutputFormat(scheme == ColorScheme::dark ? TextOutputFormat::Theme::dark()
                                                                     : TextOutputFormat::Theme::light()))
        , m_monospaceFamily(TextStyles::monospacedFont(bodySize).family())
        , m_fresh(fresh)
    {
        m_cursor.movePosition(QTextCursor::End);
    }

    bool fresh() const { return m_fresh; }
    int position() const { return m_cursor.position(); }

    void block(cmark_node* node, const BlockContext& context)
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
        if (typeIs(node, "table")) {
            table(node, context);
            return;
        }
        // Anything else with block children (an unknown extension node): its children in order.
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
            block(child, context);
    }

private:
    QTextBlockFormat blockFormat(const BlockContext& context) const
    {
        QTextBlockFormat format;
        format.setLeftMargin(context.quoteLevel * kQuoteIndent);
        format.setBottomMargin(context.tight ? 2 : qRound(m_bodySize * 0.6));
        if (context.listLevel > 0)
            format.setIndent(context.listLevel);
        return format;
    }

    QTextCharFormat baseFormat(const BlockContext& context) const
    {
        QTextCharFormat format;
        if (context.quoteLevel > 0)
            format.setForeground(SystemColors::color(SystemColor::secondaryLabel, m_scheme));
        return format;
    }

    void beginBlock(const QTextBlockFormat& format, const QTextCharFormat& charFormat = {})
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
    void joinList(const BlockContext& context)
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

    void paragraph(cmark_node* node, const BlockContext& context)
    {
        beginBlock(blockFormat(context));
        joinList(context);
        inlines(node, m_cursor, baseFormat(context));
    }

    void heading(cmark_node* node, const BlockContext& context)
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
        inlines(node, m_cursor, charFormat);
    }

    void codeBlock(cmark_node* node, const BlockContext& context)
    {
        QString code = literal(node);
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

    void list(cmark_node* node, const BlockContext& context)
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
            if (typeIs(item, "tasklist"))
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

    void table(cmark_node* node, const BlockContext& context)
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
            for (cmark_node* cell = cmark_node_first_child(row); cell && c < columns;
                 cell = cmark_node_next(cell), ++c) {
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
                inlines(cell, cellCursor, cellFormat);
            }
        }
        m_cursor.movePosition(QTextCursor::End);
        m_fresh = true;
    }

    void inlines(cmark_node* parent, QTextCursor& cursor, const QTextCharFormat& format)
    {
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node))
            inlineNode(node, cursor, format);
    }

    void inlineNode(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            cursor.insertText(literal(node), format);
            return;
        case CMARK_NODE_SOFTBREAK:
            cursor.insertText(QStringLiteral(" "), format);
            return;
        case CMARK_NODE_LINEBREAK:
            cursor.insertText(QString(QChar::LineSeparator), format);
            return;
        case CMARK_NODE_CODE: {
            QTextCharFormat code = format;
            code.setFontFamilies({m_monospaceFamily});
            code.setFontFixedPitch(true);
            cursor.insertText(literal(node), code);
            return;
        }
        case CMARK_NODE_EMPH: {
            QTextCharFormat emphasis = format;
            emphasis.setFontItalic(true);
            inlines(node, cursor, emphasis);
            return;
        }
        case CMARK_NODE_STRONG: {
            QTextCharFormat strong = format;
            strong.setFontWeight(QFont::Bold);
            inlines(node, cursor, strong);
            return;
        }
        case CMARK_NODE_LINK: {
            QTextCharFormat link = format;
            const char* url = cmark_node_get_url(node);
            link.setAnchor(true);
            link.setAnchorHref(url ? QString::fromUtf8(url) : QString());
            link.setForeground(m_scheme == ColorScheme::dark ? QColor(88, 166, 255) : QColor(0, 102, 204));
            link.setFontUnderline(true);
            inlines(node, cursor, link);
            return;
        }
        case CMARK_NODE_IMAGE:
            image(node, cursor, format);
            return;
        case CMARK_NODE_HTML_INLINE:
            return;
        default:
            break;
        }
        if (typeIs(node, "strikethrough")) {
            QTextCharFormat struck = format;
            struck.setFontStrikeOut(true);
            inlines(node, cursor, struck);
            return;
        }
        if (cmark_node_first_child(node))
            inlines(node, cursor, format);
        else if (!literal(node).isEmpty())
            cursor.insertText(literal(node), format);
    }

    void image(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format)
    {
        const char* source = cmark_node_get_url(node);
        const QUrl url(source ? QString::fromUtf8(source) : QString());
        // Only web images: a path or file URL in an answer must never read the user's files.
        if (isWebUrl(url) && m_images) {
            if (const std::optional<QImage> loaded = m_images(url); loaded && !loaded->isNull()) {
                m_document->addResource(QTextDocument::ImageResource, url, QVariant(*loaded));
                QTextImageFormat imageFormat;
                imageFormat.setName(url.toString());
                const qreal width = qMin<qreal>(loaded->width(), m_maximumImageWidth);
                imageFormat.setWidth(width);
                imageFormat.setHeight(loaded->height() * width / qMax(1, loaded->width()));
                cursor.insertImage(imageFormat);
                return;
            }
        }
        QTextCharFormat alt = format;
        alt.setFontItalic(true);
        alt.setForeground(SystemColors::color(SystemColor::secondaryLabel, m_scheme));
        inlines(node, cursor, alt);
    }

    QTextDocument* m_document;
    QTextCursor m_cursor;
    qreal m_bodySize;
    ColorScheme m_scheme;
    const MarkdownRenderer::ImageProvider& m_images;
    qreal m_maximumImageWidth;
    TextCodeSyntaxHighlighter m_highlighter;
    QString m_monospaceFamily;
    bool m_fresh;
};

} // namespace

MarkdownRenderer::MarkdownRenderer(QTextDocument* document, qreal bodyPixelSize, ColorScheme scheme)
    : m_document(document)
    , m_bodyPixelSize(bodyPixelSize)
    , m_scheme(scheme)
{
    m_document->setUndoRedoEnabled(false);
    m_document->setIndentWidth(kIndentWidth);
}

void MarkdownRenderer::setColorScheme(ColorScheme scheme)
{
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    invalidate();
}

void MarkdownRenderer::setBodyPixelSize(qreal size)
{
    if (qFuzzyCompare(m_bodyPixelSize, size))
        return;
    m_bodyPixelSize = size;
    invalidate();
}

void MarkdownRenderer::invalidate()
{
    m_entries.clear();
}

void MarkdownRenderer::render(const QString& markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    const NodePtr root = parse(utf8);

    // Line starts (1-based lines) to cut each top-level block's source out of the text.
    QList<qsizetype> lineStarts{0};
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) == '\n')
            lineStarts.append(i + 1);
    }
    auto sourceOf = [&](cmark_node* node) -> QByteArray {
        const int first = cmark_node_get_start_line(node);
        const int last = cmark_node_get_end_line(node);
        QByteArray key = QByteArray::number(cmark_node_get_type(node)) + ':';
        if (first < 1 || last < first || first > lineStarts.size())
            return key + QByteArray::number(reinterpret_cast<quintptr>(node)); // never equal: always rebuilt
        const qsizetype begin = lineStarts.at(first - 1);
        const qsizetype end = last < lineStarts.size() ? lineStarts.at(last) : utf8.size();
        return key + utf8.mid(begin, end - begin);
    };

    std::vector<std::pair<cmark_node*, QByteArray>> blocks;
    for (cmark_node* node = cmark_node_first_child(root.get()); node; node = cmark_node_next(node))
        blocks.emplace_back(node, sourceOf(node));

    size_t unchanged = 0;
    while (unchanged < m_entries.size() && unchanged < blocks.size()
           && m_entries[unchanged].key == blocks[unchanged].second)
        ++unchanged;
    if (unchanged == m_entries.size() && unchanged == blocks.size() && !m_entries.empty()) {
        m_rebuilt = 0;
        return;
    }

    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    bool fresh = true;
    if (unchanged == 0) {
        const QTextFrameFormat rootFormat = m_document->rootFrame()->frameFormat();
        m_document->clear();
        m_document->rootFrame()->setFrameFormat(rootFormat);
    } else if (unchanged < m_entries.size()) {
        const Entry& first = m_entries[unchanged];
        cursor.setPosition(first.startPosition);
        // Removing the block separator merges the kept block with the removed tail, and the merged block
        // would take the tail's formats: keep the kept block's own.
        const QTextBlockFormat keptFormat = cursor.blockFormat();
        const QTextCharFormat keptCharFormat = cursor.blockCharFormat();
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(keptFormat);
        cursor.setBlockCharFormat(keptCharFormat);
        fresh = first.freshAtStart;
        if (m_document->characterCount() - 1 != first.startPosition) {
            // The tail did not come out cleanly (a frame boundary): start over rather than show debris.
            const QTextFrameFormat rootFormat = m_document->rootFrame()->frameFormat();
            m_document->clear();
            m_document->rootFrame()->setFrameFormat(rootFormat);
            unchanged = 0;
            fresh = true;
        }
    } else {
        fresh = m_freshAtEnd;
    }
    m_entries.resize(unchanged);

    Writer writer(m_document, m_bodyPixelSize, m_scheme, m_imageProvider, m_maximumImageWidth, fresh);
    for (size_t i = unchanged; i < blocks.size(); ++i) {
        m_entries.push_back({blocks[i].second, writer.position(), writer.fresh()});
        writer.block(blocks[i].first, BlockContext{});
    }
    m_freshAtEnd = writer.fresh();
    cursor.endEditBlock();
    m_rebuilt = static_cast<int>(blocks.size() - unchanged);
}

bool MarkdownRenderer::isCodeBlockFrame(const QTextFrame* frame)
{
    return frame && frame->frameFormat().boolProperty(kCodeBlockProperty);
}

QList<QTextFrame*> MarkdownRenderer::codeBlockFrames(const QTextDocument* document)
{
    QList<QTextFrame*> result;
    QList<QTextFrame*> pending{document->rootFrame()};
    while (!pending.isEmpty()) {
        QTextFrame* frame = pending.takeFirst();
        if (isCodeBlockFrame(frame))
            result.append(frame);
        pending.append(frame->childFrames());
    }
    return result;
}
