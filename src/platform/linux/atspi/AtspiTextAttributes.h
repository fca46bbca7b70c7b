#pragma once

#include "platform/AXTypes.h"

#include <QString>

typedef struct _AtspiAccessible AtspiAccessible;

// The value and text of an AT-SPI object: "AXValue" (its text, else its number), "AXSelectedText",
// "AXSelectedTextRange", "AXNumberOfCharacters", "AXInsertionPointLineNumber", and the screen bounds
// of a range of its text ("AXBoundsForRange").
namespace AtspiTextAttributes {

// attributeUnsupported for any other attribute, or when the object has no text.
AXAttributeResult read(AtspiAccessible* object, const QString& attribute);

// `parameter` is a range; an empty one gives the caret's zero-wide rectangle.
AXAttributeResult boundsForRange(AtspiAccessible* object, const AXAttributeValue& parameter);

} // namespace AtspiTextAttributes
