#include "autocomplete/views/OverlayPlacement.h"

#include <QtGlobal>
#include <array>
#include <limits>

namespace OverlayPlacement {

QRect at(const QPoint& caret, int lineHeight, const SizeWithin& sizeWithin, int leastHeight, const QRect& screen)
{
    // A caret reported off the screen is taken at the nearest point on it.
    const int left = qBound(screen.left(), caret.x(), screen.right());
    const int lineTop = qBound(screen.top(), caret.y(), screen.bottom());
    const int lineBottom = qMin(screen.bottom() + 1, lineTop + qMax(0, lineHeight));

    const int roomRight = screen.right() + 1 - left;
    const int roomDown = screen.bottom() + 1 - lineTop;
    const QSize widest = sizeWithin(std::numeric_limits<int>::max());
    const QSize atCaret = sizeWithin(roomRight);
    // A few words a line in a sliver of room read worse than the whole suggestion below the line.
    const bool caretTakesIt =
        atCaret.width() <= roomRight && (roomRight >= leastWrapWidth || atCaret.height() <= widest.height());
    if (caretTakesIt && atCaret.height() <= roomDown)
        return QRect(QPoint(left, lineTop), atCaret);

    const QSize across = sizeWithin(screen.width());
    const int x = qMax(screen.left(), qMin(left, screen.right() + 1 - across.width()));
    const int roomBelow = screen.bottom() + 1 - lineBottom;
    const int roomAbove = lineTop - screen.top();
    if (across.height() <= roomBelow)
        return QRect(QPoint(x, lineBottom), across);
    if (across.height() <= roomAbove)
        return QRect(QPoint(x, lineTop - across.height()), across);

    // Too tall for any of them: cut to the largest room, preferring the caret, then below, then above.
    enum class Side
    {
        caret,
        below,
        above
    };
    struct Choice
    {
        Side side;
        int room;
    };
    const std::array<Choice, 3> choices{
        Choice{Side::caret, caretTakesIt ? roomDown : -1}, {Side::below, roomBelow}, {Side::above, roomAbove}};
    Choice best = choices.front();
    for (const Choice& choice : choices) {
        if (choice.room > best.room)
            best = choice;
    }
    const QSize wanted = best.side == Side::caret ? atCaret : across;
    const int height = qMax(leastHeight, qMin(wanted.height(), best.room));
    int top = lineTop;
    int placedLeft = x;
    if (best.side == Side::caret)
        placedLeft = left;
    else if (best.side == Side::below)
        top = lineBottom;
    else
        top = lineTop - height;
    // A screen too small even for the least height: the overlay still begins on it.
    top = qMax(screen.top(), qMin(top, screen.bottom() + 1 - height));
    return QRect(placedLeft, top, wanted.width(), height);
}

} // namespace OverlayPlacement
