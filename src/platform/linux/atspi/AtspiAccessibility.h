#pragma once

#include "platform/Accessibility.h"

#include <QPointer>
#include <atomic>
#include <memory>

class AtspiEventHub;
typedef struct _AtspiAccessible AtspiAccessible;

// The Accessibility interface over AT-SPI 2. Elements of other processes are AT-SPI objects; the
// attributes the system reads are answered from their roles, states, text, selections, extents and
// object attributes. This process's own application and windows are answered from Qt: "AXWindows" are
// its visible top-level windows, a window's "AXIdentifier" is the object name of its widget (else of the
// QWindow), and setting "AXPosition" moves its frame's top-left corner there. The
// system-wide focused element is followed through focus events and checked to be still focused when
// read. Needs a running Qt event loop (GLib-based, as on every desktop build of Qt) for the events.
class AtspiAccessibility : public Accessibility
{
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    AXUIElement createSystemWide() override;
    AXUIElement createApplication(qint32 pid) override;
    AXAttributeResult copyAttributeValue(const AXUIElement& element, const QString& attribute) override;
    AXAttributeResult copyParameterizedAttributeValue(const AXUIElement& element,
                                                      const QString& attribute,
                                                      const AXAttributeValue& parameter) override;
    AXError
    setAttributeValue(const AXUIElement& element, const QString& attribute, const AXAttributeValue& value) override;
    AXObserverCreateResult observerCreate(qint32 pid) override;
    // True when the accessibility bus answers and is switched on.
    bool isProcessTrustedWithOptions(bool prompt) const override;

private:
    AXAttributeResult readSystemWide(const QString& attribute);
    AXAttributeResult readApplication(qint32 pid, const QString& attribute);
    AXAttributeResult readAccessible(AtspiAccessible* object, qint32 pid, const QString& attribute);
    AXAttributeResult readFocusedWindow(AtspiAccessible* app, qint32 pid);
    AXAttributeResult readX11Window(qint32 pid);
    AXAttributeResult readX11WindowAttribute(quint32 window, const QString& attribute);
    AXUIElement focusedElement();
    AtspiAccessible* applicationObject(qint32 pid);

    bool m_available = false;
    // The desktop's bus switch as last read off the GUI thread (the launcher is another process that may
    // hang): 1 on, 0 off, -1 not known yet. Shared with the workers that read and turn it.
    std::shared_ptr<std::atomic<int>> m_busEnabled = std::make_shared<std::atomic<int>>(-1);
    QPointer<AtspiEventHub> m_hub;
};
