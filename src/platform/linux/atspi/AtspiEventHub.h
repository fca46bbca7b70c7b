#pragma once

#include "platform/AXTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>

class AtspiObservers;
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

// The one set of AT-SPI event listeners of the process: follows the focused element of the desktop
// (focus events) and hands each event of a process to the observers of that process. Events of this
// process itself are never handed on. Lives on the AT-SPI thread, whose main context brings the events.
class AtspiEventHub
{
public:
    explicit AtspiEventHub(std::shared_ptr<const AtspiObservers> observers);
    ~AtspiEventHub();
    AtspiEventHub(const AtspiEventHub&) = delete;
    AtspiEventHub& operator=(const AtspiEventHub&) = delete;

    // The element that last gained focus in another process (null when none).
    AXUIElement lastFocused() const { return m_focused; }

    // An element found focused without a focus event (we started after it got the focus, or its event is
    // still on its way): followed from now on as if the event had come.
    void rememberFocused(const AXUIElement& element) { m_focused = element; }

    // The process id of an AT-SPI object's application, cached by bus name; 0 when unknown.
    qint32 pidOf(AtspiAccessible* object);

private:
    static void onEvent(AtspiEvent* event, void* hub);
    void handle(const AtspiEvent* event);

    const std::shared_ptr<const AtspiObservers> m_observers;
    AtspiEventListener* m_listener = nullptr;
    QList<QByteArray> m_registered;
    QHash<QByteArray, qint32> m_pids;
    AXUIElement m_focused;
    AXUIElement m_lastFocusNotified;
};
