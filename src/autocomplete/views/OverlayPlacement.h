#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where an overlay goes for a caret on a screen, all in top-left screen coordinates. Below the caret (its
// top-left corner on the caret) while the whole overlay fits there; else above the caret, ending where
// the caret begins, when it fits there; else on the side with more room, cut to that room. Never wider
// than the screen lets it be: it moves left rather than run off the right edge.
// A cut overlay is shorter than its content wants: the content then shows that more follows.
namespace OverlayPlacement {

// wanted: the size the content asks for; leastHeight: the content's least height, kept even where the
// room is smaller.
QRect at(const QPoint& caret, const QSize& wanted, int leastHeight, const QRect& screen);

} // namespace OverlayPlacement
