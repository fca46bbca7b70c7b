#include "prompt/views/MarkdownView.h"

#include "prompt/views/MarkdownImageLoader.h"
#include "prompt/views/MarkdownRenderer.h"
#include "ui/TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextFrame>
#include <QVBoxLayout>

MarkdownTextView::MarkdownTextView(QWidget* parent)
    : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
}

QVariant MarkdownTextView::loadResource(int, const QUrl&)
{
    // Images come only from the loader, as document resources; nothing is read from disk or qrc.
    return {};
}

void MarkdownTextView::paintEvent(QPaintEvent* event)
{
    QTextBrowser::paintEvent(event);
    const QList<QTextFrame*> frames = MarkdownRenderer::codeBlockFrames(document());
    if (frames.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(SystemColors::color(SystemColor::separator), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (QTextFrame* frame : frames) {
        const QRectF box = document()->documentLayout()->frameBoundingRect(frame).translated(offset);
        if (box.intersects(QRectF(event->rect())))
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCodeBlockRadius, kCodeBlockRadius);
    }
}

MarkdownView::MarkdownView(QWidget* parent)
    : QWidget(parent)
    , m_scheme(SystemColors::currentColorScheme())
    , m_textView(new MarkdownTextView(this))
    , m_images(new MarkdownImageLoader(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_textView, 1);
    layout->addSpacing(kSpacerHeight);

    QTextDocument* doc = m_textView->document();
    doc->setDocumentMargin(0);
    QTextFrameFormat rootFormat = doc->rootFrame()->frameFormat();
    rootFormat.setLeftMargin(kHorizontalPadding);
    rootFormat.setRightMargin(kHorizontalPadding);
    rootFormat.setTopMargin(kVerticalPadding);
    rootFormat.setBottomMargin(kVerticalPadding);
    doc->rootFrame()->setFrameFormat(rootFormat);
    doc->setDefaultFont(TextStyles::font(TextStyle::title3));

    m_renderer = std::make_unique<MarkdownRenderer>(doc, TextStyles::pixelSize(TextStyle::title3), m_scheme);
    m_renderer->setImageProvider([this](const QUrl& url) { return m_images->image(url); });
    connect(m_images, &MarkdownImageLoader::imageLoaded, this, [this] {
        m_renderer->invalidate();
        renderText();
    });
}

MarkdownView::~MarkdownView() = default;

QTextDocument* MarkdownView::document() const
{
    return m_textView->document();
}

void MarkdownView::setText(const QString& text)
{
    if (text == m_text && m_renderer->blockCount() > 0)
        return;
    m_text = text;
    renderText();
}

void MarkdownView::renderText()
{
    m_renderer->setBodyPixelSize(TextStyles::pixelSize(TextStyle::title3));
    m_renderer->setMaximumImageWidth(qMax(50, m_textView->viewport()->width() - 2 * kHorizontalPadding));
    m_renderer->render(m_text);
}

void MarkdownView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const ColorScheme scheme = SystemColors::currentColorScheme();
        if (scheme != m_scheme) {
            m_scheme = scheme;
            m_renderer->setColorScheme(scheme);
            renderText();
        }
    }
}
