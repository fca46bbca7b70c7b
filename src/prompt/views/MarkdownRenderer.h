#pragma once

#include "ui/SystemColors.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;
class QTextFrame;

// Renders GitHub-flavoured Markdown (cmark-gfm with autolink, strikethrough, tagfilter, tasklist and table;
// raw HTML is left out) into a QTextDocument. Each call re-parses the whole text but rebuilds only the
// top-level blocks from the first one whose source changed, so a growing answer costs about one block
// per chunk.
class MarkdownRenderer
{
public:
    // Answers an http(s) image that is already loaded, or nothing (then the alt text shows); it may start
    // loading it for a later render.
    using ImageProvider = std::function<std::optional<QImage>(const QUrl& url)>;

    MarkdownRenderer(QTextDocument* document, qreal bodyPixelSize, ColorScheme scheme);

    void setImageProvider(ImageProvider provider) { m_imageProvider = std::move(provider); }
    // The widest an image may be drawn.
    void setMaximumImageWidth(qreal width) { m_maximumImageWidth = width; }

    // A new scheme or size needs every block rebuilt: the next render does that.
    void setColorScheme(ColorScheme scheme);
    void setBodyPixelSize(qreal size);
    void invalidate();

    void render(const QString& markdown);

    // The top-level blocks of the last render and how many of them it rebuilt.
    int blockCount() const { return static_cast<int>(m_entries.size()); }
    int rebuiltBlockCount() const { return m_rebuilt; }

    // The code block frames, for drawing their rounded borders.
    static QList<QTextFrame*> codeBlockFrames(const QTextDocument* document);
    static bool isCodeBlockFrame(const QTextFrame* frame);

    static constexpr int kCodeBlockPadding = 12;

private:
    void clearDocument();

    struct Entry
    {
        QByteArray key;
        int startPosition;
        bool freshAtStart;
    };

    QTextDocument* m_document;
    qreal m_bodyPixelSize;
    ColorScheme m_scheme;
    ImageProvider m_imageProvider;
    qreal m_maximumImageWidth = 640;
    std::vector<Entry> m_entries;
    bool m_freshAtEnd = true;
    int m_rebuilt = 0;
};
