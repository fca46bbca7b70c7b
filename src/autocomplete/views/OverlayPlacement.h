#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

// Where an overlay goes for a caret on a screen, all in top-left screen coordinates. The overlay never
// covers the caret's line left of the caret: the text typed there stays readable.
//
// 1. At the caret, on its line, when the content fits right of the caret down to the bottom of the screen
//    (wrapped within that room when the room is at least leastWrapWidth wide; in a narrower room only
//    content that needs no wrapping goes there).
// 2. Else below the caret's line, from the caret's left edge, moved left just enough to stay on screen.
// 3. Else above the caret's line, ending where the line begins, placed across as below.
// 4. Else where the most lines have room (at the caret first, then below, then above), cut to that room.
// The overlay is always wholly on the screen, except on a screen smaller than its least size.
namespace OverlayPlacement {

// The size the content takes when it may be at most `width` wide: as wide as its text wrapped within
// that width (content that cannot wrap keeps its size).
using SizeWithin = std::function<QSize(int width)>;

// Content narrower than this room right of the caret is not wrapped there: it goes below the line.
constexpr int leastWrapWidth = 160;

// caret: where the suggestion's first line begins; lineHeight: from there to the bottom of the caret's
// line; leastHeight: the content's least height, kept even where the room is smaller.
QRect at(const QPoint& caret, int lineHeight, const SizeWithin& sizeWithin, int leastHeight, const QRect& screen);

} // namespace OverlayPlacement
