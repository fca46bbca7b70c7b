#include "prompt/views/MarkdownRenderer.h"

#include "prompt/views/CmarkTree.h"
#include "prompt/views/MarkdownBlockWriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

MarkdownRenderer::MarkdownRenderer(QTextDocument* document, qreal bodyPixelSize, ColorScheme scheme)
    : m_document(document)
    , m_bodyPixelSize(bodyPixelSize)
    , m_scheme(scheme)
{
    m_document->setUndoRedoEnabled(false);
    m_document->setIndentWidth(MarkdownBlockWriter::kIndentWidth);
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

void MarkdownRenderer::clearDocument()
{
    // The view's padding lives on the root frame, which clearing resets.
    const QTextFrameFormat rootFormat = m_document->rootFrame()->frameFormat();
    m_document->clear();
    m_document->rootFrame()->setFrameFormat(rootFormat);
}

void MarkdownRenderer::render(const QString& markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    const CmarkTree::NodePtr root = CmarkTree::parse(utf8);
    const std::vector<CmarkTree::TopLevelBlock> blocks = CmarkTree::topLevelBlocks(root.get(), utf8);

    size_t unchanged = 0;
    while (unchanged < m_entries.size() && unchanged < blocks.size()
           && m_entries[unchanged].key == blocks[unchanged].key)
        ++unchanged;
    if (unchanged == m_entries.size() && unchanged == blocks.size() && !m_entries.empty()) {
        m_rebuilt = 0;
        return;
    }

    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    bool fresh = true;
    if (unchanged == 0) {
        clearDocument();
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
            clearDocument();
            unchanged = 0;
            fresh = true;
        }
    } else {
        fresh = m_freshAtEnd;
    }
    m_entries.resize(unchanged);

    MarkdownBlockWriter writer(m_document, m_bodyPixelSize, m_scheme, m_imageProvider, m_maximumImageWidth, fresh);
    for (size_t i = unchanged; i < blocks.size(); ++i) {
        m_entries.push_back({blocks[i].key, writer.position(), writer.fresh()});
        writer.block(blocks[i].node);
    }
    m_freshAtEnd = writer.fresh();
    cursor.endEditBlock();
    m_rebuilt = static_cast<int>(blocks.size() - unchanged);
}

bool MarkdownRenderer::isCodeBlockFrame(const QTextFrame* frame)
{
    return frame && frame->frameFormat().boolProperty(MarkdownBlockWriter::kCodeBlockProperty);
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
