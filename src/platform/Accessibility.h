#pragma once

#include "platform/AXTypes.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// Watches one application's Accessibility notifications (the platform's AXObserver).
// Notifications are delivered through notificationReceived on the event loop of the thread that
// created the observer, never synchronously inside a call on this object or on Accessibility
// (a backend queues them). Destroying the observer ends the delivery at once: nothing arrives after.
class AXObserver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AXObserver() override = default;

    // AXObserverAddNotification / AXObserverRemoveNotification for one element (usually the
    // application element of the observed process). Notification names are the platform's:
    // "AXValueChanged", "AXSelectedTextChanged", "AXFocusedUIElementChanged" ...
    virtual AXError addNotification(const AXUIElement& element, const QString& notification) = 0;
    virtual AXError removeNotification(const AXUIElement& element, const QString& notification) = 0;

Q_SIGNALS:
    // The element the notification is about (for a focus change: the newly focused element).
    void notificationReceived(const AXUIElement& element, const QString& notification);
};

struct AXObserverCreateResult
{
    AXError error = AXError::success;
    std::unique_ptr<AXObserver> observer;
};

// The Accessibility interface to other applications (and to this process's own windows).
// Attribute names, parameterized attribute names and values are the platform's own ("AXRole",
// "AXValue", "AXSelectedTextRange", "AXBoundsForRange", "AXPosition" ...). Coordinates are global
// screen points, origin at the top left of the primary screen, y downwards.
// Every call is synchronous; call on the GUI thread. A call whose application does not answer in time (it
// is busy or stopped) gives cannotComplete rather than hold the caller.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // AXUIElementCreateSystemWide: a new handle on the element standing for the whole desktop
    // (its "AXFocusedUIElement" is the focused element of the frontmost application).
    virtual AXUIElement createSystemWide() = 0;

    // AXUIElementCreateApplication: the element of the application with this process identifier.
    // Its "AXFocusedWindow", "AXWindows", "AXFocusedUIElement" are readable; "AXManualAccessibility" settable.
    virtual AXUIElement createApplication(qint32 pid) = 0;

    // AXUIElementGetPid: the process the element belongs to; none for the system-wide element, or when the
    // platform cannot tell.
    virtual std::optional<qint32> processIdentifier(const AXUIElement& element) const
    {
        Q_UNUSED(element);
        return std::nullopt;
    }

    // AXUIElementCopyAttributeValue: the status and, on success, the value (which may be absent).
    virtual AXAttributeResult copyAttributeValue(const AXUIElement& element, const QString& attribute) = 0;

    // AXUIElementCopyParameterizedAttributeValue, e.g. "AXBoundsForRange" with a boxed CFRange parameter
    // (result: a boxed rect), "AXStringForTextMarkerRange" with a text-marker range (result: a string).
    virtual AXAttributeResult copyParameterizedAttributeValue(const AXUIElement& element,
                                                              const QString& attribute,
                                                              const AXAttributeValue& parameter) = 0;

    // AXUIElementSetAttributeValue: "AXValue" (string), "AXPosition" (boxed point),
    // "AXManualAccessibility" (bool) ...
    virtual AXError
    setAttributeValue(const AXUIElement& element, const QString& attribute, const AXAttributeValue& value) = 0;

    // AXObserverCreate for one process; on success the result holds the observer, owned by the caller.
    virtual AXObserverCreateResult observerCreate(qint32 pid) = 0;

    // AXIsProcessTrustedWithOptions with kAXTrustedCheckOptionPrompt = prompt: whether this process may
    // use the interface. With prompt false it never asks the user anything.
    virtual bool isProcessTrustedWithOptions(bool prompt) const = 0;
};
