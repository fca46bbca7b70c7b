#pragma once

#include "ui/SystemColors.h"

#include <QTextBrowser>
#include <QWidget>
#include <memory>

class MarkdownImageLoader;
class MarkdownRenderer;

// The scrolling, selectable text of the answer; draws the rounded outline of each code block.
class MarkdownTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MarkdownTextView(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    static constexpr qreal kCodeBlockRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The answer (or any context text) as rendered Markdown: a vertical scroll area with the text padded
// 15 left and right and 4 above and below, then a 20-pixel spacer. Body text is at the title-3 size,
// code monospaced at that size; tagged code blocks are highlighted, in a palette that follows the
// desktop's light or dark colours.
class MarkdownView : public QWidget
{
    Q_OBJECT

public:
    explicit MarkdownView(QWidget* parent = nullptr);
    ~MarkdownView() override;

    QString text() const { return m_text; }
    void setText(const QString& text);

    MarkdownTextView* textView() const { return m_textView; }
    QTextDocument* document() const;
    ColorScheme colorScheme() const { return m_scheme; }
    const MarkdownRenderer& renderer() const { return *m_renderer; }
    MarkdownImageLoader* imageLoader() const { return m_images; }

    static constexpr int kHorizontalPadding = 15;
    static constexpr int kVerticalPadding = 4;
    static constexpr int kSpacerHeight = 20;

protected:
    void changeEvent(QEvent* event) override;

private:
    void renderText();

    QString m_text;
    ColorScheme m_scheme;
    MarkdownTextView* m_textView;
    MarkdownImageLoader* m_images;
    std::unique_ptr<MarkdownRenderer> m_renderer;
};
