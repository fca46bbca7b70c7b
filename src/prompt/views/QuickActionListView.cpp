#include "prompt/views/QuickActionListView.h"

#include <QKeyEvent>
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
    viewport()->setAutoFillBackground(false);
}

void QuickActionListView::centerOn(QWidget* row)
{
    if (!row || !widget())
        return;
    const QPoint centre = row->mapTo(widget(), row->rect().center());
    verticalScrollBar()->setValue(centre.y() - viewport()->height() / 2);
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
