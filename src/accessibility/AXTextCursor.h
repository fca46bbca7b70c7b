#pragma once

#include "platform/AXTypes.h"

#include <QPointF>
#include <optional>

// Estimates a caret point from an element's position, selection, insertion line and fixed character
// widths and line heights, for applications that do not give the bounds of a range. Holds no state.
class AXTextCursor
{
public:
    static AXTextCursor& shared();

    // The origin itself for index 0, whatever the line; otherwise one width per character after the
    // first and one height per line after the first (line 0 lies one line up).
    QPointF cursorPoint(qint64 characterIndex,
                        qint64 lineNumber,
                        QPointF origin,
                        double characterWidth,
                        double lineHeight) const;

    // A caret (empty range): the point of the caret, raised by yAdjust; otherwise (no range, or a
    // selection) the position moved by xFallback and raised by yFallback. Absent without the position
    // (and, for a caret, the size).
    std::optional<QPointF> estimateCursorPosition(const AXUIElement& element,
                                                  double yFallback,
                                                  double xFallback,
                                                  double yAdjust,
                                                  double characterWidth,
                                                  double lineHeight) const;

private:
    AXTextCursor() = default;
};
