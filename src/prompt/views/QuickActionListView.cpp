#include "prompt/views/QuickActionListView.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

QuickActionListView::QuickActionListView(std::function<void(Key)> onKey, std::function<void()> onTab, QWidget* parent)
    : QScrollArea(parent)
    , m_onKey(std::move(onKey))
    , m_onTab(std::move(onTab))
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &QuickActionListView::snapToRow);
    // Rows and sizes settle a moment after a change of level: the centred row is centred again then.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scrollToCentredRow(); });
    fitViewport();
}

int QuickActionListView::heightFor(int rows) const
{
    const int fitting = (kMaximumHeight - 2 * kPadding) / kRowHeight;
    return qMin(rows, fitting) * kRowHeight + 2 * kPadding;
}

void QuickActionListView::setRowCount(int count)
{
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    m_centredRow = -1;
    // From the count alone: rows made a moment ago are not on screen yet, and would not count.
    setFixedHeight(heightFor(count));
    updateGeometry();
    fitViewport();
}

int QuickActionListView::visibleRowCount() const
{
    return qBound(0, (height() - 2 * kPadding) / kRowHeight, m_rowCount);
}

QSize QuickActionListView::sizeHint() const
{
    return QSize(QScrollArea::sizeHint().width(), heightFor(m_rowCount));
}

QSize QuickActionListView::minimumSizeHint() const
{
    return QSize(QScrollArea::minimumSizeHint().width(), heightFor(qMin(m_rowCount, 1)));
}

void QuickActionListView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitViewport();
}

void QuickActionListView::fitViewport()
{
    // The padding lies outside the scrolled rows, and what is left over below whole rows stays empty:
    // no row is ever shown cut.
    const int rowsHeight = visibleRowCount() * kRowHeight;
    const int below = qMax(kPadding, height() - kPadding - rowsHeight);
    setViewportMargins(0, kPadding, 0, below);
    verticalScrollBar()->setPageStep(qMax(rowsHeight, kRowHeight));
}

void QuickActionListView::snapToRow(int value)
{
    const int snapped = qRound(double(value) / kRowHeight) * kRowHeight;
    if (snapped != value)
        verticalScrollBar()->setValue(qMin(snapped, verticalScrollBar()->maximum()));
}

void QuickActionListView::centerOn(int row)
{
    m_centredRow = row;
    scrollToCentredRow();
}

void QuickActionListView::scrollToCentredRow()
{
    const int visible = visibleRowCount();
    if (m_centredRow < 0 || visible == 0)
        return;
    const int first = qBound(0, m_centredRow - (visible - 1) / 2, qMax(0, m_rowCount - visible));
    verticalScrollBar()->setValue(first * kRowHeight);
}

bool QuickActionListView::event(QEvent* event)
{
    // Tab would move the focus out of the list: here it belongs to the selected row.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            key->accept();
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && m_onTab)
                m_onTab();
            return true;
        }
    }
    return QScrollArea::event(event);
}

void QuickActionListView::keyPressEvent(QKeyEvent* event)
{
    std::optional<Key> key;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = Key::returnKey;
        break;
    case Qt::Key_Up:
        key = Key::upArrow;
        break;
    case Qt::Key_Down:
        key = Key::downArrow;
        break;
    case Qt::Key_Left:
        key = Key::leftArrow;
        break;
    case Qt::Key_Right:
        key = Key::rightArrow;
        break;
    default:
        break;
    }
    if (!key) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_onKey)
        m_onKey(*key);
}

bool QuickActionListView::focusNextPrevChild(bool)
{
    return false;
}
