#pragma once

#include "platform/AXTypes.h"

#include <QPointer>
#include <QWindow>

typedef struct _AtspiAccessible AtspiAccessible;

// What one element handle of the AT-SPI backend stands for: the whole desktop, an application by
// process id, one AT-SPI object of another process, this process itself and its windows (answered
// from Qt: calling our own AT-SPI objects from our own GUI thread would block until the call times out),
// or the X window of an application that gives no window through AT-SPI.
class AtspiElement : public AXUIElementRef
{
public:
    enum class Kind
    {
        systemWide,
        application,
        accessible,
        ownApplication,
        ownWindow,
        x11Window,
    };

    ~AtspiElement() override;

    static AXUIElement systemWide();
    static AXUIElement application(qint32 pid);
    // Takes a reference of its own; a null object gives a null handle.
    static AXUIElement accessible(AtspiAccessible* object, qint32 pid);
    static AXUIElement ownApplication();
    static AXUIElement ownWindow(QWindow* window);
    static AXUIElement x11Window(quint32 window, qint32 pid);

    Kind kind() const { return m_kind; }
    qint32 pid() const { return m_pid; }
    AtspiAccessible* object() const { return m_object; }
    QWindow* window() const { return m_window; }
    quint32 x11WindowId() const { return m_x11Window; }

    bool isEqual(const AXUIElementRef& other) const override;

private:
    AtspiElement(Kind kind, qint32 pid)
        : m_kind(kind)
        , m_pid(pid)
    { }

    Kind m_kind;
    qint32 m_pid = 0;
    AtspiAccessible* m_object = nullptr;
    QPointer<QWindow> m_window;
    quint32 m_x11Window = 0;
};
