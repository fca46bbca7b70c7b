#include "autocomplete/views/ShortcutReminderView.h"

#include "signals/GlobalHotkeys.h"
#include "ui/TextStyles.h"

#include <QPainter>

ShortcutReminderView::ShortcutReminderView(QColor textForegroundColor, QWidget* parent)
    : OverlayContentView(parent)
    , m_textForegroundColor(std::move(textForegroundColor))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(TextStyles::font(TextStyle::body));
    setMinimumSize(kWidth, kHeight);
}

ShortcutReminderView::~ShortcutReminderView() = default;

void ShortcutReminderView::updateContent()
{
    const QString description = GlobalHotkeys::shared().description(HotkeyName::showFloatingPromptPanel());
    const QString content = description + QStringLiteral(" to generate");
    if (content == m_content)
        return;
    m_content = content;
    setAccessibleName(content);
    updateGeometry();
    update();
    Q_EMIT drawnRegionChanged();
}

QSize ShortcutReminderView::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(m_content) + 2 * kHorizontalPadding;
    return QSize(qMax(kWidth, textWidth), qMax(kHeight, metrics.height()));
}

QRegion ShortcutReminderView::drawnRegion() const
{
    return m_content.isEmpty() ? QRegion() : QRegion(rect());
}

void ShortcutReminderView::showEvent(QShowEvent* event)
{
    OverlayContentView::showEvent(event);
    updateContent();
}

void ShortcutReminderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_textForegroundColor);
    painter.drawText(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_content);
}
