// The caret strategies of AXTextObserver, one per kind of application.

#include "AXTextObserver.h"
#include "accessibility/AXTextCursor.h"
#include "accessibility/AXUIElementAttributes.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace {

QString role(const AXUIElement& element)
{
    return AX::stringAttribute(element, AXNames::roleAttribute()).valueOr({});
}

QString value(const AXUIElement& element)
{
    return AX::stringAttribute(element, AXNames::valueAttribute()).valueOr({});
}

QString placeholder(const AXUIElement& element)
{
    return AX::stringAttribute(element, AXNames::placeholderValueAttribute()).valueOr({});
}

bool isCaretAtStart(const std::optional<CFRange>& range)
{
    return range && *range == CFRange{0, 0};
}

// Both edges of the rectangle lie right of the screen's left edge.
bool startsRightOfZero(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    return r.left() > 0 && r.right() > 0;
}

// A read of a boxed value: absent on failure, absence, or a value that is not boxed.
std::optional<AXAttributeValue> boxed(const AXAttributeResult& result)
{
    if (result.error != AXError::success || !result.value || !result.value->isValueBox())
        return std::nullopt;
    return result.value;
}

// The height of the caret's line below a point raised by `raised` above the line's top.
std::optional<double> below(const std::optional<AXTextObserver::CursorLocation>& bounds, double raised)
{
    if (!bounds || !bounds->lineHeight || *bounds->lineHeight <= 0)
        return std::nullopt;
    return *bounds->lineHeight + raised;
}

const QString kTextArea = QStringLiteral("AXTextArea");
const QString kTextField = QStringLiteral("AXTextField");

} // namespace

using CursorLocation = AXTextObserver::CursorLocation;

std::optional<CursorLocation> AXTextObserver::selectionBoundsLocation(const AXUIElement& element, bool useGivenElement)
{
    std::optional<AXUIElement> target = useGivenElement ? std::optional<AXUIElement>(element) : AX::focusedElement();
    if (!target)
        return std::nullopt;

    Accessibility& accessibility = Platform::accessibility();
    const auto range = boxed(accessibility.copyAttributeValue(*target, AXNames::selectedTextRangeAttribute()));
    if (!range)
        return std::nullopt;
    const auto bounds = boxed(accessibility.copyParameterizedAttributeValue(
        *target, AXNames::boundsForRangeParameterizedAttribute(), *range));
    if (!bounds)
        return std::nullopt;
    const QRectF rect = bounds->rectValue().value_or(QRectF());
    return CursorLocation{rect.topLeft(), *target, rect.height()};
}

std::optional<QRectF> AXTextObserver::characterBounds(const AXUIElement& element, qint64 location)
{
    const AXAttributeValue range = AXAttributeValue::fromRange({location, 1});
    const auto bounds = boxed(Platform::accessibility().copyParameterizedAttributeValue(
        element, AXNames::boundsForRangeParameterizedAttribute(), range));
    if (!bounds)
        return std::nullopt;
    return bounds->rectValue().value_or(QRectF());
}

std::optional<CursorLocation> AXTextObserver::genericCursorLocation(const AXUIElement& element, bool)
{
    const auto bounds = selectionBoundsLocation(element, false);
    if (!bounds)
        return std::nullopt;
    return CursorLocation{{bounds->point.x() + 1, bounds->point.y() - 3}, bounds->element, below(bounds, 3)};
}

std::optional<CursorLocation> AXTextObserver::codeCursorLocation(const AXUIElement& element, bool)
{
    if (role(element) != kTextArea)
        return std::nullopt;
    const auto position = AX::position(element);
    if (!position)
        return std::nullopt;
    return CursorLocation{{position->x() + 5, position->y()}, element};
}

std::optional<CursorLocation> AXTextObserver::notesCursorLocation(const AXUIElement& element, bool focusChanged)
{
    if (role(element) != kTextArea)
        return std::nullopt;
    if (isCaretAtStart(AX::selectedTextRange(element))) {
        const auto position = AX::position(element);
        if (!position)
            return std::nullopt;
        return CursorLocation{*position, element};
    }
    return textEditCursorLocation(element, focusChanged);
}

std::optional<CursorLocation> AXTextObserver::textEditCursorLocation(const AXUIElement& element, bool)
{
    const std::optional<CFRange> range = AX::selectedTextRange(element);
    if (range && range->length == 0 && range->location >= 1) {
        if (const std::optional<QRectF> previous = characterBounds(element, range->location - 1)) {
            if (startsRightOfZero(*previous))
                return CursorLocation{{previous->x() + 5, previous->y()}, element, previous->height()};
            return std::nullopt;
        }
        Log::line(lcAccessibility(), QStringLiteral("🔴 Could not fetch bounds for the previous character."));
    } else if (isCaretAtStart(range)) {
        return emptyFieldLocation(element);
    }
    return selectionBoundsLocation(element, true);
}

std::optional<CursorLocation> AXTextObserver::emptyFieldLocation(const AXUIElement& element)
{
    EmptyFieldLocationCache& cache = emptyFieldLocationCache();
    const Workspace& workspace = Platform::workspace();

    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (frontmost && frontmost->localizedName == cache.appName && cache.point)
        return CursorLocation{*cache.point, element};

    if (!cache.unmeasurableField.isNull() && cache.unmeasurableField == element)
        return std::nullopt;

    // Measure with a temporary space; the field always gets its own value back.
    Accessibility& accessibility = Platform::accessibility();
    const QString kept = value(element);
    accessibility.setAttributeValue(
        element, AXNames::valueAttribute(), AXAttributeValue::fromString(QStringLiteral(" ")));
    const std::optional<QRectF> bounds = characterBounds(element, 0);
    accessibility.setAttributeValue(element, AXNames::valueAttribute(), AXAttributeValue::fromString(kept));

    if (!bounds) {
        cache.unmeasurableField = element;
        return std::nullopt;
    }

    if (frontmost)
        cache.appName = frontmost->localizedName;
    cache.point = bounds->topLeft();
    if (startsRightOfZero(*bounds))
        return CursorLocation{bounds->topLeft(), element};

    const auto position = AX::position(element);
    if (!position)
        return std::nullopt;
    cache.point = *position;
    return CursorLocation{*position, element};
}

std::optional<CursorLocation> AXTextObserver::browserCursorLocation(const AXUIElement& element, bool)
{
    const QString elementRole = role(element);
    Log::line(lcAccessibility(), QStringLiteral("🟡 Browser: Element Role — ") + elementRole);
    if (elementRole == kTextField) {
        const auto bounds = selectionBoundsLocation(element, false);
        if (!bounds)
            return std::nullopt;
        return CursorLocation{{bounds->point.x() + 5, bounds->point.y() - 5}, bounds->element, below(bounds, 5)};
    }
    if (elementRole == kTextArea) {
        const auto estimate = AXTextCursor::shared().estimateCursorPosition(element, 5, 5, 8, 10, 20);
        if (!estimate)
            return std::nullopt;
        return CursorLocation{*estimate, element};
    }
    return std::nullopt;
}

std::optional<CursorLocation> AXTextObserver::slackCursorLocation(const AXUIElement& element, bool)
{
    const QString elementRole = role(element);
    if (elementRole == kTextField) {
        const auto bounds = selectionBoundsLocation(element, false);
        if (!bounds)
            return std::nullopt;
        return CursorLocation{{bounds->point.x() + 5, bounds->point.y()}, bounds->element, bounds->lineHeight};
    }
    if (elementRole == kTextArea) {
        const auto e = AXTextCursor::shared().estimateCursorPosition(element, 5, -10, 8, 7, 20);
        if (!e)
            return std::nullopt;
        const double dx = AX::characterCount(value(element)) < 4 ? 20 : 15;
        return CursorLocation{{e->x() + dx, e->y() + 15}, element};
    }
    return std::nullopt;
}

std::optional<CursorLocation> AXTextObserver::sparkDesktopCursorLocation(const AXUIElement& element, bool)
{
    if (role(element) != kTextArea)
        return std::nullopt;

    const QString subject = QStringLiteral("Subject");
    const double lh = AX::firstChildHeight(element).value_or(22);
    const qint64 lineNumber = AX::intAttribute(element, AXNames::insertionPointLineNumberAttribute()).valueOr(0);
    const qint64 n = lineNumber >= 2 ? lineNumber : 1;
    const double w = static_cast<double>(AX::characterCount(subject)) * 10;
    const QString elementPlaceholder = placeholder(element);
    const double cw = elementPlaceholder.isEmpty() ? 10 : 15;
    const QString elementValue = value(element);
    const std::optional<CFRange> range = AX::selectedTextRange(element);

    if (isCaretAtStart(range)) {
        const qint64 characters = AX::intAttribute(element, AXNames::numberOfCharactersAttribute()).valueOr(0);
        const qint64 c = characters > 0 ? 1 : 0;
        const auto position = AX::position(element);
        if (!position || !AX::size(element))
            return std::nullopt;
        const QPointF p = AXTextCursor::shared().cursorPoint(c, n, *position, cw, lh);
        if (elementPlaceholder.isEmpty())
            return CursorLocation{p, element};
        if (elementValue.isEmpty() || elementValue == subject)
            return CursorLocation{{p.x() + w, p.y() - 15}, element};
        return CursorLocation{{p.x() + w, p.y() + 10}, element};
    }

    if (range && range->length == 0 && range->location >= 1) {
        const bool showsPlaceholder = elementValue.startsWith(sparkDesktopPlaceholderPrefix);
        qint64 c = 1;
        bool shift = false;
        bool wholeLine = true;
        std::optional<qint64> k;
        if (!showsPlaceholder) {
            k = AX::currentLineCharacterCount(element);
            if (k) {
                c = n >= 2 ? 1 : *k;
                shift = n >= 2;
            } else if (n == 1) {
                c = AX::characterCount(elementValue);
                wholeLine = false;
            }
        }

        const auto position = AX::position(element);
        if (!position || !AX::size(element))
            return std::nullopt;
        const QPointF p = AXTextCursor::shared().cursorPoint(c, n, *position, cw, lh);
        double x = p.x();
        double y = p.y();
        const double y0 = p.y();

        if (k) {
            if (shift)
                x -= 15;
        } else if (wholeLine) {
            x = position->x();
        }
        if (!elementPlaceholder.isEmpty()) {
            x += w;
            y = shift ? y - 15 : y - lh / 1.2;
        }
        if (showsPlaceholder) {
            x -= 12;
            y -= 15;
        }
        if (!elementValue.isEmpty() && !elementPlaceholder.isEmpty() && elementValue != subject)
            return CursorLocation{{x + 20, y0 + 10}, element};
        return CursorLocation{{x, y}, element};
    }

    const auto position = AX::position(element);
    if (!position)
        return std::nullopt;
    return CursorLocation{*position, element};
}
