#include "AXTextCursor.h"

#include "accessibility/AXUIElementAttributes.h"
#include "platform/AXNames.h"

AXTextCursor& AXTextCursor::shared()
{
    static AXTextCursor instance;
    return instance;
}

QPointF AXTextCursor::cursorPoint(qint64 characterIndex,
                                  qint64 lineNumber,
                                  QPointF origin,
                                  double characterWidth,
                                  double lineHeight) const
{
    if (characterIndex == 0)
        return origin;
    return {origin.x() + static_cast<double>(characterIndex - 1) * characterWidth,
            origin.y() + static_cast<double>(lineNumber - 1) * lineHeight};
}

std::optional<QPointF> AXTextCursor::estimateCursorPosition(const AXUIElement& element,
                                                            double yFallback,
                                                            double xFallback,
                                                            double yAdjust,
                                                            double characterWidth,
                                                            double lineHeight) const
{
    const double height = AX::firstChildHeight(element).value_or(lineHeight);
    const std::optional<CFRange> range = AX::selectedTextRange(element);

    if (range && range->length == 0) {
        const std::optional<QPointF> position = AX::position(element);
        if (!position || !AX::size(element))
            return std::nullopt;
        const qint64 line = AX::intAttribute(element, AXNames::insertionPointLineNumberAttribute()).valueOr(0);
        const QPointF p = cursorPoint(range->location, line, *position, characterWidth, height);
        return QPointF(p.x(), p.y() - yAdjust);
    }

    const std::optional<QPointF> position = AX::position(element);
    if (!position)
        return std::nullopt;
    return QPointF(position->x() + xFallback, position->y() - yFallback);
}
