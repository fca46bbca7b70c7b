#pragma once

#include "platform/AXTypes.h"

#include <QString>

class QWindow;

// This process's own application and windows, answered from Qt (asking our own AT-SPI objects from the
// GUI thread would block until the call times out). "AXWindows" are the visible top-level windows, a
// window's "AXIdentifier" is the object name of its widget (else of the QWindow), and setting
// "AXPosition" moves its frame's top-left corner there.
namespace OwnWindowAttributes {

AXAttributeResult readApplication(const QString& attribute);
AXAttributeResult readWindow(QWindow* window, const QString& attribute);
AXError setWindowAttribute(QWindow* window, const QString& attribute, const AXAttributeValue& value);

} // namespace OwnWindowAttributes
