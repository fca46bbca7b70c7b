#include "AXUIElementAttributes.h"

#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QTextBoundaryFinder>

namespace AX {

namespace {

template <typename T, typename Extract>
AXReadResult<T> typed(const AXUIElement& element, const QString& name, Extract extract)
{
    const AXReadResult<AXAttributeValue> read = attribute(element, name);
    if (read.failed())
        return AXReadResult<T>::makeFailure(*read.failure);
    if (!read.value)
        return AXReadResult<T>::makeValue(std::nullopt);
    std::optional<T> value = extract(*read.value);
    if (!value)
        return AXReadResult<T>::makeFailure(AXError::success);
    return AXReadResult<T>::makeValue(std::move(value));
}

// The index of the insertion point's line among the children: the line number less one when positive.
qint64 currentLineIndex(const AXUIElement& element)
{
    const qint64 lineNumber = intAttribute(element, AXNames::insertionPointLineNumberAttribute()).valueOr(0);
    return lineNumber > 0 ? lineNumber - 1 : lineNumber;
}

QList<AXUIElement> children(const AXUIElement& element)
{
    return elementsAttribute(element, AXNames::childrenAttribute()).valueOr({});
}

} // namespace

AXReadResult<AXAttributeValue> attribute(const AXUIElement& element, const QString& name)
{
    AXAttributeResult result = Platform::accessibility().copyAttributeValue(element, name);
    if (result.error != AXError::success)
        return AXReadResult<AXAttributeValue>::makeFailure(result.error);
    return AXReadResult<AXAttributeValue>::makeValue(std::move(result.value));
}

AXReadResult<QString> stringAttribute(const AXUIElement& element, const QString& name)
{
    return typed<QString>(element, name, [](const AXAttributeValue& v) { return v.asString(); });
}

AXReadResult<qint64> intAttribute(const AXUIElement& element, const QString& name)
{
    return typed<qint64>(element, name, [](const AXAttributeValue& v) { return v.asInteger(); });
}

AXReadResult<AXUIElement> elementAttribute(const AXUIElement& element, const QString& name)
{
    return typed<AXUIElement>(element, name, [](const AXAttributeValue& v) { return v.asElement(); });
}

AXReadResult<QList<AXUIElement>> elementsAttribute(const AXUIElement& element, const QString& name)
{
    return typed<QList<AXUIElement>>(element, name, [](const AXAttributeValue& v) { return v.asElements(); });
}

AXReadResult<QString> requiredStringAttribute(const AXUIElement& element, const QString& name)
{
    AXReadResult<QString> read = stringAttribute(element, name);
    if (!read.failed() && !read.value)
        return AXReadResult<QString>::makeFailure(AXError::success);
    return read;
}

std::optional<QPointF> position(const AXUIElement& element)
{
    const auto value = attribute(element, AXNames::positionAttribute()).valueOrAbsent();
    return value ? value->pointValue() : std::nullopt;
}

std::optional<QSizeF> size(const AXUIElement& element)
{
    const auto value = attribute(element, AXNames::sizeAttribute()).valueOrAbsent();
    return value ? value->sizeValue() : std::nullopt;
}

std::optional<CFRange> selectedTextRange(const AXUIElement& element)
{
    const auto value = attribute(element, AXNames::selectedTextRangeAttribute()).valueOrAbsent();
    return value ? value->rangeValue() : std::nullopt;
}

std::optional<double> firstChildHeight(const AXUIElement& element)
{
    const QList<AXUIElement> lines = children(element);
    if (lines.isEmpty())
        return std::nullopt;
    const auto childSize = size(lines.first());
    return childSize ? std::optional<double>(childSize->height()) : std::nullopt;
}

QString currentLineText(const AXUIElement& element)
{
    const QList<AXUIElement> lines = children(element);
    if (lines.isEmpty())
        return {};
    const qint64 index = currentLineIndex(element);
    if (index >= lines.size() || index < 0)
        return {};
    return stringAttribute(lines.at(index), AXNames::valueAttribute()).valueOr({});
}

std::optional<qint64> currentLineCharacterCount(const AXUIElement& element)
{
    const QList<AXUIElement> lines = children(element);
    if (lines.isEmpty())
        return std::nullopt;
    const qint64 index = currentLineIndex(element);
    // An index at or past the last child has no count.
    if (index >= lines.size() - 1 || index < 0)
        return std::nullopt;
    const QList<AXUIElement> parts = children(lines.at(index));
    if (parts.isEmpty())
        return std::nullopt;
    const AXUIElement& first = parts.first();
    if (stringAttribute(first, AXNames::roleAttribute()).valueOr({}) != QLatin1String("AXStaticText"))
        return std::nullopt;
    const QString value = stringAttribute(first, AXNames::valueAttribute()).valueOr({});
    if (value.isEmpty())
        return std::nullopt;
    return characterCount(value);
}

AXUIElement systemWide()
{
    static const AXUIElement element = Platform::accessibility().createSystemWide();
    return element;
}

std::optional<AXUIElement> focusedElement()
{
    const AXAttributeResult result =
        Platform::accessibility().copyAttributeValue(systemWide(), AXNames::focusedUIElementAttribute());
    if (result.error != AXError::success) {
        Log::line(lcAccessibility(),
                  QStringLiteral("🔴 Error: Couldn't get the focused element. Error code: %1")
                      .arg(static_cast<int>(result.error)));
        return std::nullopt;
    }
    return result.value ? result.value->asElement() : std::nullopt;
}

qint64 characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace AX
