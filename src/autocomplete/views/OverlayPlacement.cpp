#include "autocomplete/views/OverlayPlacement.h"

#include <QtGlobal>

namespace OverlayPlacement {

QRect at(const QPoint& caret, const QSize& wanted, int leastHeight, const QRect& screen)
{
    const int width = wanted.width();
    const int x = qMax(screen.left(), qMin(caret.x(), screen.right() + 1 - width));
    const int roomBelow = screen.bottom() + 1 - caret.y();
    const int roomAbove = caret.y() - screen.top();

    int top = caret.y();
    int height = wanted.height();
    if (height > roomBelow) {
        if (height <= roomAbove || roomAbove > roomBelow) {
            height = qMax(leastHeight, qMin(height, roomAbove));
            top = caret.y() - height;
        } else {
            height = qMax(leastHeight, roomBelow);
        }
    }
    // A screen too small even for the least height: the overlay still begins on it.
    top = qMax(screen.top(), qMin(top, screen.bottom() + 1 - height));
    return QRect(x, top, width, height);
}

} // namespace OverlayPlacement
