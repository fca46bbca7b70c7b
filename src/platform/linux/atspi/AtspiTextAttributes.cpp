#include "platform/linux/atspi/AtspiTextAttributes.h"

#include "platform/AXNames.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"

using AtspiCalls::failure;
using AtspiCalls::ok;

namespace {

std::optional<QRectF> characterExtents(AtspiText* text, int offset, const AtspiCalls::ScreenCoordinates& coordinates)
{
    GErrorSlot error;
    const AtspiCalls::RectPtr rect(atspi_text_get_character_extents(text, offset, coordinates.type, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    // Some toolkits answer 0x0 at 0,0 for what they cannot place (an empty Qt field): that is no answer.
    if (rect->x == 0 && rect->y == 0 && rect->width == 0 && rect->height == 0)
        return std::nullopt;
    return coordinates.onScreen(*rect);
}

std::optional<QString> textOf(AtspiText* text, int start, int end)
{
    GErrorSlot error;
    gchar* raw = atspi_text_get_text(text, start, end, error.out());
    if (error.failed()) {
        g_free(raw);
        return std::nullopt;
    }
    return AtspiCalls::takeString(raw);
}

std::optional<CFRange> selectedRange(AtspiText* text)
{
    GErrorSlot error;
    const int selections = atspi_text_get_n_selections(text, error.out());
    if (!error.failed() && selections > 0) {
        GErrorSlot selectionError;
        AtspiRange* range = atspi_text_get_selection(text, 0, selectionError.out());
        if (!selectionError.failed() && range && range->end_offset > range->start_offset) {
            const CFRange result{range->start_offset, range->end_offset - range->start_offset};
            g_free(range);
            return result;
        }
        g_free(range);
    }
    GErrorSlot caretError;
    const int caret = atspi_text_get_caret_offset(text, caretError.out());
    if (caretError.failed() || caret < 0)
        return std::nullopt;
    return CFRange{caret, 0};
}

} // namespace

namespace AtspiTextAttributes {

AXAttributeResult read(AtspiAccessible* object, const QString& attribute)
{
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (attribute == AXNames::valueAttribute()) {
        if (text) {
            const std::optional<QString> value = textOf(text.get(), 0, -1);
            return value ? ok(AXAttributeValue::fromString(*value)) : failure(AXError::cannotComplete);
        }
        GObjectPtr<AtspiValue> number(atspi_accessible_get_value_iface(object));
        if (number) {
            GErrorSlot error;
            const double value = atspi_value_get_current_value(number.get(), error.out());
            return error.failed() ? failure(AXError::cannotComplete) : ok(AXAttributeValue::fromNumber(value));
        }
        return failure(AXError::attributeUnsupported);
    }
    const bool textAttribute = attribute == AXNames::selectedTextAttribute()
        || attribute == AXNames::selectedTextRangeAttribute() || attribute == AXNames::numberOfCharactersAttribute()
        || attribute == AXNames::insertionPointLineNumberAttribute();
    if (!textAttribute)
        return failure(AXError::attributeUnsupported);
    if (!text)
        return failure(AXError::attributeUnsupported);

    if (attribute == AXNames::numberOfCharactersAttribute()) {
        GErrorSlot error;
        const int count = atspi_text_get_character_count(text.get(), error.out());
        return error.failed() ? failure(AXError::cannotComplete) : ok(AXAttributeValue::fromNumber(count));
    }
    const std::optional<CFRange> range = selectedRange(text.get());
    if (attribute == AXNames::selectedTextRangeAttribute())
        return range ? ok(AXAttributeValue::fromRange(*range)) : failure(AXError::noValue);
    if (attribute == AXNames::selectedTextAttribute()) {
        if (!range || range->length == 0)
            return ok(AXAttributeValue::fromString(QString()));
        const std::optional<QString> selected =
            textOf(text.get(), int(range->location), int(range->location + range->length));
        return selected ? ok(AXAttributeValue::fromString(*selected)) : failure(AXError::cannotComplete);
    }
    // AXInsertionPointLineNumber: lines before the caret, counted from 0.
    if (!range)
        return failure(AXError::noValue);
    const std::optional<QString> before = textOf(text.get(), 0, int(range->location));
    if (!before)
        return failure(AXError::cannotComplete);
    return ok(AXAttributeValue::fromNumber(before->count(u'\n')));
}

AXAttributeResult boundsForRange(AtspiAccessible* object, const AXAttributeValue& parameter)
{
    const std::optional<CFRange> range = parameter.rangeValue();
    if (!range || range->location < 0 || range->length < 0)
        return failure(AXError::illegalArgument);
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text)
        return failure(AXError::parameterizedAttributeUnsupported);
    GErrorSlot countError;
    const int count = atspi_text_get_character_count(text.get(), countError.out());
    if (countError.failed())
        return failure(AXError::cannotComplete);
    const int location = int(range->location);
    const AtspiCalls::ScreenCoordinates coordinates = AtspiCalls::screenCoordinatesOf(object);
    const auto extentsAt = [&](int offset) { return characterExtents(text.get(), offset, coordinates); };

    if (range->length > 0 && location < count) {
        const int end = int(std::min<qint64>(range->location + range->length, count));
        GErrorSlot error;
        const AtspiCalls::RectPtr rect(
            atspi_text_get_range_extents(text.get(), location, end, coordinates.type, error.out()));
        if (!error.failed() && rect && rect->width > 0 && rect->height > 0)
            return ok(AXAttributeValue::fromRect(coordinates.onScreen(*rect)));
        if (const auto first = extentsAt(location))
            return ok(AXAttributeValue::fromRect(*first));
    }
    // A caret: a zero-wide rectangle at the left edge of the character after it; at the end of the text,
    // after the last character (at the start of the next line after a line break); in an empty field,
    // at the field's own top-left corner, as tall as the field.
    if (location < count) {
        if (const auto next = extentsAt(location))
            return ok(AXAttributeValue::fromRect(QRectF(next->x(), next->y(), 0, next->height())));
    } else if (count > 0) {
        if (const auto last = extentsAt(count - 1)) {
            const std::optional<QString> lastCharacter = textOf(text.get(), count - 1, count);
            if (lastCharacter == QStringLiteral("\n")) {
                const auto first = extentsAt(0);
                const qreal x = first ? first->x() : last->x();
                return ok(AXAttributeValue::fromRect(QRectF(x, last->bottom(), 0, last->height())));
            }
            return ok(AXAttributeValue::fromRect(QRectF(last->right(), last->y(), 0, last->height())));
        }
    }
    const std::optional<QRectF> field = AtspiCalls::extentsOf(object);
    if (!field)
        return failure(AXError::cannotComplete);
    return ok(AXAttributeValue::fromRect(QRectF(field->topLeft(), QSizeF(0, field->height()))));
}

} // namespace AtspiTextAttributes
