#pragma once

#include "accessibility/AXReadResult.h"
#include "platform/AXTypes.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// Typed reads of Accessibility attributes, and the few composite reads over a text element's children.
// All synchronous, on the GUI thread; nothing is cached but the system-wide element.
namespace AX {

// The general form: the attribute's value as the requested kind. Fails with the platform's status, or
// with the success status when the value is of another kind; absent when the platform gives no value.
AXReadResult<AXAttributeValue> attribute(const AXUIElement& element, const QString& name);
AXReadResult<QString> stringAttribute(const AXUIElement& element, const QString& name);
AXReadResult<qint64> intAttribute(const AXUIElement& element, const QString& name);
AXReadResult<AXUIElement> elementAttribute(const AXUIElement& element, const QString& name);
AXReadResult<QList<AXUIElement>> elementsAttribute(const AXUIElement& element, const QString& name);
// As stringAttribute, and an absent value fails with the success status.
AXReadResult<QString> requiredStringAttribute(const AXUIElement& element, const QString& name);

// "AXPosition", "AXSize", "AXSelectedTextRange" unboxed; absent on any failure.
std::optional<QPointF> position(const AXUIElement& element);
std::optional<QSizeF> size(const AXUIElement& element);
std::optional<CFRange> selectedTextRange(const AXUIElement& element);

// The height of the first child, absent without children or without its size.
std::optional<double> firstChildHeight(const AXUIElement& element);
// The text of the child at the insertion point's line, or the empty string.
QString currentLineText(const AXUIElement& element);
// The character count of the insertion point's line (from its first static-text child), at least 1.
std::optional<qint64> currentLineCharacterCount(const AXUIElement& element);

// The system-wide element, made once on first use and kept.
AXUIElement systemWide();
// "AXFocusedUIElement" of the system-wide element; a failure is logged.
std::optional<AXUIElement> focusedElement();

// The number of user-perceived characters.
qint64 characterCount(const QString& text);

} // namespace AX
