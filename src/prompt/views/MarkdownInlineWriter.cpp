#include "prompt/views/MarkdownInlineWriter.h"

#include "prompt/views/CmarkTree.h"
#include "prompt/views/MarkdownImageLoader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

MarkdownInlineWriter::MarkdownInlineWriter(QTextDocument* document,
                                           ColorScheme scheme,
                                           const MarkdownRenderer::ImageProvider& images,
                                           qreal maximumImageWidth,
                                           QString monospaceFamily)
    : m_document(document)
    , m_scheme(scheme)
    , m_images(images)
    , m_maximumImageWidth(maximumImageWidth)
    , m_monospaceFamily(std::move(monospaceFamily))
{ }

void MarkdownInlineWriter::inlines(cmark_node* parent, QTextCursor& cursor, const QTextCharFormat& format)
{
    for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node))
        inlineNode(node, cursor, format);
}

void MarkdownInlineWriter::inlineNode(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
        cursor.insertText(CmarkTree::literal(node), format);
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
        cursor.insertText(CmarkTree::literal(node), code);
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
    if (CmarkTree::typeIs(node, "strikethrough")) {
        QTextCharFormat struck = format;
        struck.setFontStrikeOut(true);
        inlines(node, cursor, struck);
        return;
    }
    if (cmark_node_first_child(node))
        inlines(node, cursor, format);
    else if (!CmarkTree::literal(node).isEmpty())
        cursor.insertText(CmarkTree::literal(node), format);
}

void MarkdownInlineWriter::image(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format)
{
    const char* source = cmark_node_get_url(node);
    const QUrl url(source ? QString::fromUtf8(source) : QString());
    // Only web images: a path or file URL in an answer must never read the user's files.
    if (MarkdownImageLoader::isWebUrl(url) && m_images) {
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
