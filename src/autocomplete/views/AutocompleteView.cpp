#include "autocomplete/views/AutocompleteView.h"

#include "autocomplete/AutocompleteController.h"
#include "autocomplete/views/SuggestionTabGrab.h"
#include "ui/TextStyles.h"

#include <QPainter>

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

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
    setMinimumSize(kMinimumWidth, kMinimumHeight);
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

QRect AutocompleteView::textRect() const
{
    const QRect area = rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const QString text = shownText();
    if (text.isEmpty())
        return {};
    return fontMetrics().boundingRect(area, textFlags, text).intersected(area);
}

QSize AutocompleteView::sizeHint() const
{
    // The whole text wrapped at the least width: as tall as it needs, never below the least height.
    const QRect area(0, 0, kMinimumWidth - 2 * kHorizontalPadding, QWIDGETSIZE_MAX);
    const QString text = shownText();
    const int textHeight = text.isEmpty() ? 0 : fontMetrics().boundingRect(area, textFlags, text).height();
    return QSize(kMinimumWidth, qMax(kMinimumHeight, textHeight));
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
    painter.drawText(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0), textFlags, shownText());
}
