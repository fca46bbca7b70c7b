#pragma once

#include "platform/AXTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class AtspiObserver;
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

// The one set of AT-SPI event listeners of the process: follows the focused element of the desktop
// (focus events) and hands each event of a process to the observers of that process. Events of this
// process itself are never handed on. Events arrive through GLib's main context, which Qt's event loop runs.
class AtspiEventHub : public QObject
{
    Q_OBJECT
public:
    explicit AtspiEventHub(QObject* parent = nullptr);
    ~AtspiEventHub() override;

    void addObserver(AtspiObserver* observer);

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
    void dispatch(qint32 pid, const AXUIElement& element, const QString& notification);

    AtspiEventListener* m_listener = nullptr;
    QList<QByteArray> m_registered;
    QList<QPointer<AtspiObserver>> m_observers;
    QHash<QByteArray, qint32> m_pids;
    AXUIElement m_focused;
    AXUIElement m_lastFocusNotified;
};
