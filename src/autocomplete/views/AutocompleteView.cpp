#include "autocomplete/views/AutocompleteView.h"

#include "autocomplete/AutocompleteController.h"
#include "autocomplete/views/SuggestionTabGrab.h"
#include "ui/TextStyles.h"

#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The text broken into the lines it is drawn in at the width, each without its trailing space.
QStringList wrappedLines(const QString& text, const QFont& font, int width)
{
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = laidOut.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    return lines;
}

} // namespace

AutocompleteView::AutocompleteView(AutocompleteViewModel* vm,
                                   QString defaultText,
                                   QColor textForegroundColor,
                                   QWidget* parent)
    : OverlayContentView(parent)
    , m_controller(new AutocompleteController(vm, std::move(defaultText), this))
    , m_textForegroundColor(std::move(textForegroundColor))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(TextStyles::font(TextStyle::body));
    // One line high at least: a suggestion cut short still shows its first line.
    setMinimumSize(2 * kHorizontalPadding, fontMetrics().height());
    new SuggestionTabGrab(this, m_controller);
    connect(m_controller, &AutocompleteController::shownTextChanged, this, [this] {
        // Screen readers (and the desktop's accessibility tools) read the suggestion shown.
        setAccessibleName(shownText());
        updateGeometry();
        update();
        Q_EMIT drawnRegionChanged();
    });
}

AutocompleteView::~AutocompleteView() = default;

AutocompleteViewModel* AutocompleteView::vm() const
{
    return m_controller->vm();
}

QString AutocompleteView::defaultText() const
{
    return m_controller->defaultText();
}

QString AutocompleteView::shownText() const
{
    return m_controller->shownText();
}

QRect AutocompleteView::textArea() const
{
    return rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
}

QString AutocompleteView::drawnText() const
{
    const QString text = shownText();
    const QRect area = textArea();
    const QFontMetrics metrics = fontMetrics();
    const auto heightOf = [&](const QString& lines) {
        return metrics.boundingRect(QRect(0, 0, area.width(), QWIDGETSIZE_MAX), textFlags, lines).height();
    };
    if (text.isEmpty() || heightOf(text) <= area.height())
        return text;
    const QStringList lines = wrappedLines(text, font(), area.width());
    qsizetype fitting = lines.size();
    while (fitting > 1 && heightOf(lines.first(fitting).join(QLatin1Char('\n'))) > area.height())
        --fitting;
    QStringList drawn = lines.first(fitting);
    const QString ellipsis(QChar(0x2026));
    QString& last = drawn.last();
    while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > area.width())
        last.chop(1);
    last += ellipsis;
    return drawn.join(QLatin1Char('\n'));
}

QRect AutocompleteView::textRect() const
{
    const QRect area = textArea();
    const QString text = drawnText();
    if (text.isEmpty())
        return {};
    return fontMetrics().boundingRect(area, textFlags, text).intersected(area);
}

QSize AutocompleteView::sizeHint() const
{
    return sizeWithin(kMaximumWidth);
}

QSize AutocompleteView::sizeWithin(int width) const
{
    const int textWidth = qMax(0, qMin(width, kMaximumWidth) - 2 * kHorizontalPadding);
    const QString text = shownText();
    const QSize least = minimumSize();
    if (text.isEmpty())
        return least;
    // The width of its longest line: drawn in exactly that width, the text breaks where it did here.
    const QRect used = fontMetrics().boundingRect(QRect(0, 0, textWidth, QWIDGETSIZE_MAX), textFlags, text);
    return QSize(used.width() + 2 * kHorizontalPadding, used.height()).expandedTo(least);
}

QRegion AutocompleteView::drawnRegion() const
{
    const QRect text = textRect();
    return text.isEmpty() ? QRegion() : QRegion(text.adjusted(-kHorizontalPadding, 0, kHorizontalPadding, 0));
}

void AutocompleteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_textForegroundColor);
    painter.drawText(textArea(), textFlags, drawnText());
}
