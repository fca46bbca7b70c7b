#pragma once

#include "platform/AXTypes.h"

class AtspiElement;
class AtspiEventHub;
typedef struct _AtspiAccessible AtspiAccessible;

// Answers the attributes of other processes' elements from AT-SPI: their roles, states, text,
// selections, extents and object attributes; the focused element is followed through the hub's focus
// events and checked to be still focused when read. Runs on the AT-SPI thread, one reader per call.
class AtspiAttributeReader
{
public:
    // ownWindowHasKeyboard: one of our windows has the keyboard, so the element the user left there still
    // counts as focused although its toolkit has cleared that state.
    AtspiAttributeReader(AtspiEventHub& hub, bool ownWindowHasKeyboard);

    // Of the system-wide element, an application, an AT-SPI object or an X window.
    AXAttributeResult read(const AtspiElement& element, const QString& attribute);
    // An X window's role and title: asks the X server only, from any thread.
    static AXAttributeResult readX11WindowAttribute(quint32 window, const QString& attribute);

private:
    AXAttributeResult readSystemWide(const QString& attribute);
    AXAttributeResult readApplication(qint32 pid, const QString& attribute);
    AXAttributeResult readAccessible(AtspiAccessible* object, qint32 pid, const QString& attribute);
    AXAttributeResult readFocusedWindow(AtspiAccessible* app, qint32 pid);
    AXAttributeResult readX11Window(qint32 pid);
    AXUIElement focusedElement();
    AtspiAccessible* applicationObject(qint32 pid);

    AtspiEventHub& m_hub;
    const bool m_ownWindowHasKeyboard;
};
