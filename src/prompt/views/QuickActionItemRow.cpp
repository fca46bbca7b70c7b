#include "prompt/views/QuickActionItemRow.h"

#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/SystemColors.h"
#include "ui/TextColor.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr qreal kIconSize = 15;
constexpr qreal kIconFrame = 24;

} // namespace

QuickActionItemRow::QuickActionItemRow(std::function<void()> onTabKeyPress, QWidget* parent)
    : QWidget(parent)
    , m_onTabKeyPress(std::move(onTabKeyPress))
    , m_icon(new ImageContainerView(QString(), kIconSize, kIconFrame, Qt::white, this))
    , m_title(new QLabel(this))
    , m_tab(new PlainButton(this))
    , m_tabGap(new QWidget(this))
    , m_run(new QLabel(QStringLiteral("Run"), this))
    , m_actionIcon(new ImageContainerView(QString(), kIconSize, kIconFrame, Qt::white, this))
{
    setFixedHeight(kBackgroundHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(5);
    row->addWidget(m_icon);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::font(TextStyle::body));
    row->addWidget(m_title);
    row->addStretch(1);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(6);
    auto* tabLabel = new QLabel(QStringLiteral("TAB"), m_tab);
    setTextColor(tabLabel, Qt::white);
    m_tab->labelStack()->addWidget(tabLabel);
    connect(m_tab, &QAbstractButton::clicked, this, [this] {
        if (m_onTabKeyPress)
            m_onTabKeyPress();
    });
    trailing->addWidget(m_tab);
    m_tabGap->setFixedWidth(20);
    trailing->addWidget(m_tabGap);
    trailing->addWidget(m_run);
    trailing->addWidget(m_actionIcon);
    row->addLayout(trailing);

    m_tab->hide();
    m_tabGap->hide();
    m_run->hide();
    m_actionIcon->hide();
}

QString QuickActionItemRow::title(const QuickActionItem& item,
                                  const QString& prompt,
                                  std::optional<QuickActionMenuHiearchyLevel> level,
                                  const QString& frontmostApplication)
{
    if (item.behavior == QuickActionItemBehavior::insert)
        return QString(item.title).replace(QStringLiteral("%@"), frontmostApplication);
    if (level == QuickActionMenuHiearchyLevel::initial || level == QuickActionMenuHiearchyLevel::cancel)
        return item.title + QStringLiteral(" \"") + prompt + QLatin1Char('"');
    return item.title;
}

void QuickActionItemRow::setValues(const QuickActionItem& item,
                                   const QString& prompt,
                                   bool selected,
                                   std::optional<QuickActionMenuHiearchyLevel> level,
                                   const QString& frontmostApplication)
{
    m_item = item;
    m_selected = selected;
    m_icon->setSystemName(item.icon);
    const QString text = title(item, prompt, level, frontmostApplication);
    if (m_title->text() != text)
        m_title->setText(text);
    m_actionIcon->setSystemName(item.actionIcon);

    const bool tab = selected && item.supportsModelSelection;
    m_tab->setVisible(tab);
    m_tab->setEnabled(tab);
    m_tabGap->setVisible(tab);
    m_run->setVisible(selected && item.isDefaultAction);
    m_actionIcon->setVisible(selected || item.behavior == QuickActionItemBehavior::subMenu);
    applyColors();
    update();
}

void QuickActionItemRow::setForegroundColor(const QColor& color)
{
    if (m_foreground == color)
        return;
    m_foreground = color;
    applyColors();
}

void QuickActionItemRow::applyColors()
{
    const QColor label = SystemColors::color(SystemColor::label);
    const QColor text = m_selected ? m_foreground : label;
    m_icon->setColor(text);
    setTextColor(m_title, text);
    setTextColor(m_run, m_foreground);
    m_actionIcon->setColor(m_selected ? QColor(Qt::white) : label);
}

QString QuickActionItemRow::titleText() const
{
    return m_title->text();
}

QColor QuickActionItemRow::titleColor() const
{
    return m_title->palette().color(QPalette::WindowText);
}

QColor QuickActionItemRow::backgroundColor() const
{
    return m_selected ? SystemColors::appColor() : QColor(Qt::transparent);
}

PlainButton* QuickActionItemRow::tabButton() const
{
    return m_tab->isVisibleTo(this) ? m_tab : nullptr;
}

QLabel* QuickActionItemRow::runLabel() const
{
    return m_run->isVisibleTo(this) ? m_run : nullptr;
}

ImageContainerView* QuickActionItemRow::actionIconView() const
{
    return m_actionIcon->isVisibleTo(this) ? m_actionIcon : nullptr;
}

void QuickActionItemRow::paintEvent(QPaintEvent*)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

void QuickActionItemRow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void QuickActionItemRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A disabled row never gets here: Qt does not deliver mouse events to disabled widgets.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}
