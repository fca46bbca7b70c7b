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
