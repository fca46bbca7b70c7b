#pragma once

#include "prompt/views/MarkdownRenderer.h"

#include <QString>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;
struct cmark_node;

// Writes the inline content of a cmark-gfm block (text, code spans, emphasis, links, images) at a cursor.
class MarkdownInlineWriter
{
public:
    MarkdownInlineWriter(QTextDocument* document,
                         ColorScheme scheme,
                         const MarkdownRenderer::ImageProvider& images,
                         qreal maximumImageWidth,
                         QString monospaceFamily);

    // The children of `parent`, in `format` unless they carry their own.
    void inlines(cmark_node* parent, QTextCursor& cursor, const QTextCharFormat& format);

private:
    void inlineNode(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format);
    void image(cmark_node* node, QTextCursor& cursor, const QTextCharFormat& format);

    QTextDocument* m_document;
    ColorScheme m_scheme;
    const MarkdownRenderer::ImageProvider& m_images;
    qreal m_maximumImageWidth;
    QString m_monospaceFamily;
};
