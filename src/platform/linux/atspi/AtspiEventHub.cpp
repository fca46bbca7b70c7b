#include "platform/linux/atspi/AtspiEventHub.h"

#include "platform/AXNames.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiObservers.h"
#include "platform/linux/glib/GErrorSlot.h"

#include <QCoreApplication>
#include <atspi/atspi.h>

namespace {

constexpr const char* eventTypes[] = {
    "object:state-changed:focused",
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
};

} // namespace

AtspiEventHub::AtspiEventHub(std::shared_ptr<const AtspiObservers> observers)
    : m_observers(std::move(observers))
{
    m_listener = atspi_event_listener_new(&AtspiEventHub::onEvent, this, nullptr);
    for (const char* type : eventTypes) {
        GErrorSlot error;
        if (atspi_event_listener_register(m_listener, type, error.out()))
            m_registered.append(type);
    }
}

AtspiEventHub::~AtspiEventHub()
{
    for (const QByteArray& type : std::as_const(m_registered))
        atspi_event_listener_deregister(m_listener, type.constData(), nullptr);
    g_object_unref(m_listener);
}

qint32 AtspiEventHub::pidOf(AtspiAccessible* object)
{
    if (!object)
        return 0;
    const AtspiObject* base = ATSPI_OBJECT(object);
    const QByteArray bus = base->app && base->app->bus_name ? QByteArray(base->app->bus_name) : QByteArray();
    if (!bus.isEmpty()) {
        const auto it = m_pids.constFind(bus);
        if (it != m_pids.constEnd())
            return *it;
    }
    // Asks the bus daemon, never the application: safe for our own process too.
    GErrorSlot error;
    const qint32 pid = static_cast<qint32>(atspi_accessible_get_process_id(object, error.out()));
    if (error.failed())
        return 0;
    if (!bus.isEmpty())
        m_pids.insert(bus, pid);
    return pid;
}

void AtspiEventHub::onEvent(AtspiEvent* event, void* hub)
{
    static_cast<AtspiEventHub*>(hub)->handle(event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiEventHub::handle(const AtspiEvent* event)
{
    if (!event || !event->type || !event->source)
        return;
    const QByteArray type(event->type);
    const qint32 pid = pidOf(event->source);
    const bool ours = pid == static_cast<qint32>(QCoreApplication::applicationPid());

    if (type.startsWith("object:state-changed:focused")) {
        if (event->detail1 != 1) {
            // The element told last lost the focus (its window went behind another): its return is news,
            // whichever window had the keyboard meanwhile.
            if (!ours && pid != 0 && m_lastFocusNotified == AtspiElement::accessible(event->source, pid))
                m_lastFocusNotified = {};
            return;
        }
        if (ours) {
            // Our own window in front keeps the other application's element as the one in focus, as a
            // panel that does not activate would; the next focus there is announced again.
            m_lastFocusNotified = {};
            return;
        }
        const AXUIElement element = AtspiElement::accessible(event->source, pid);
        m_focused = element;
        // Toolkits announce one focus change more than once.
        if (element == m_lastFocusNotified)
            return;
        m_lastFocusNotified = element;
        m_observers->deliver(pid, element, AXNames::focusedUIElementChangedNotification());
        return;
    }
    if (ours || pid == 0)
        return;
    if (type.startsWith("object:text-changed"))
        m_observers->deliver(pid, AtspiElement::accessible(event->source, pid), AXNames::valueChangedNotification());
    else if (type.startsWith("object:text-caret-moved") || type.startsWith("object:text-selection-changed"))
        m_observers->deliver(
            pid, AtspiElement::accessible(event->source, pid), AXNames::selectedTextChangedNotification());
}
