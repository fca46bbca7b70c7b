#include "platform/linux/atspi/AtspiElement.h"

#include "platform/linux/atspi/AtspiThread.h"

#include <QCoreApplication>
#include <atspi/atspi.h>
#include <cstring>

AtspiElement::~AtspiElement()
{
    if (m_object)
        AtspiThread::release(G_OBJECT(m_object));
}

AXUIElement AtspiElement::systemWide()
{
    return AXUIElement(std::shared_ptr<const AtspiElement>(new AtspiElement(Kind::systemWide, 0)));
}

AXUIElement AtspiElement::application(qint32 pid)
{
    if (pid == static_cast<qint32>(QCoreApplication::applicationPid()))
        return ownApplication();
    return AXUIElement(std::shared_ptr<const AtspiElement>(new AtspiElement(Kind::application, pid)));
}

AXUIElement AtspiElement::accessible(AtspiAccessible* object, qint32 pid)
{
    if (!object)
        return {};
    auto* element = new AtspiElement(Kind::accessible, pid);
    element->m_object = static_cast<AtspiAccessible*>(g_object_ref(object));
    return AXUIElement(std::shared_ptr<const AtspiElement>(element));
}

AXUIElement AtspiElement::ownApplication()
{
    return AXUIElement(std::shared_ptr<const AtspiElement>(
        new AtspiElement(Kind::ownApplication, static_cast<qint32>(QCoreApplication::applicationPid()))));
}

AXUIElement AtspiElement::ownWindow(QWindow* window)
{
    auto* element = new AtspiElement(Kind::ownWindow, static_cast<qint32>(QCoreApplication::applicationPid()));
    element->m_window = window;
    return AXUIElement(std::shared_ptr<const AtspiElement>(element));
}

AXUIElement AtspiElement::x11Window(quint32 window, qint32 pid)
{
    auto* element = new AtspiElement(Kind::x11Window, pid);
    element->m_x11Window = window;
    return AXUIElement(std::shared_ptr<const AtspiElement>(element));
}

bool AtspiElement::isEqual(const AXUIElementRef& other) const
{
    const auto* element = dynamic_cast<const AtspiElement*>(&other);
    if (!element || element->m_kind != m_kind)
        return false;
    switch (m_kind) {
    case Kind::systemWide:
    case Kind::ownApplication:
        return true;
    case Kind::application:
        return m_pid == element->m_pid;
    case Kind::ownWindow:
        return m_window == element->m_window;
    case Kind::x11Window:
        return m_x11Window == element->m_x11Window;
    case Kind::accessible: {
        if (m_object == element->m_object)
            return true;
        const AtspiObject* a = ATSPI_OBJECT(m_object);
        const AtspiObject* b = ATSPI_OBJECT(element->m_object);
        return a->app && b->app && a->path && b->path && std::strcmp(a->path, b->path) == 0
            && std::strcmp(a->app->bus_name, b->app->bus_name) == 0;
    }
    }
    return false;
}
