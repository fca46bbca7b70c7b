#include "platform/linux/atspi/AtspiAttributeReader.h"

#include "platform/AXNames.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiEventHub.h"
#include "platform/linux/atspi/AtspiFocusedFieldSearch.h"
#include "platform/linux/atspi/AtspiRoles.h"
#include "platform/linux/atspi/AtspiTextAttributes.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <atspi/atspi.h>
#include <optional>

using AtspiCalls::childCount;
using AtspiCalls::failure;
using AtspiCalls::hasState;
using AtspiCalls::ok;
using AtspiCalls::takeString;

AtspiAttributeReader::AtspiAttributeReader(AtspiEventHub& hub, bool ownWindowHasKeyboard)
    : m_hub(hub)
    , m_ownWindowHasKeyboard(ownWindowHasKeyboard)
{ }

AXAttributeResult AtspiAttributeReader::read(const AtspiElement& element, const QString& attribute)
{
    switch (element.kind()) {
    case AtspiElement::Kind::systemWide:
        return readSystemWide(attribute);
    case AtspiElement::Kind::application:
        return readApplication(element.pid(), attribute);
    case AtspiElement::Kind::accessible:
        return readAccessible(element.object(), element.pid(), attribute);
    case AtspiElement::Kind::x11Window:
        return readX11WindowAttribute(element.x11WindowId(), attribute);
    case AtspiElement::Kind::ownApplication:
    case AtspiElement::Kind::ownWindow:
        break;
    }
    return failure(AXError::invalidUIElement);
}

AXAttributeResult AtspiAttributeReader::readSystemWide(const QString& attribute)
{
    if (attribute == AXNames::focusedUIElementAttribute()) {
        const AXUIElement focused = focusedElement();
        return focused ? ok(AXAttributeValue::fromElement(focused)) : failure(AXError::noValue);
    }
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXSystemWide")));
    return failure(AXError::attributeUnsupported);
}

AXUIElement AtspiAttributeReader::focusedElement()
{
    // A browser keeps its web field focused while its window is in the background: only the frontmost
    // application's element counts.
    const qint32 frontmost = AtspiFocusedFieldSearch::frontmostPid();
    const AXUIElement tracked = m_hub.lastFocused();
    if (const auto* ref = tracked.ref<AtspiElement>();
        ref && AtspiFocusedFieldSearch::belongsTo(ref->pid(), frontmost)) {
        GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(ref->object()));
        const bool alive = states && !atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT);
        if (alive && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return tracked;
        // While one of our windows has the keyboard (the prompt panel), the element the user left stays
        // the focused one, as it would behind a panel that does not take the focus. Its toolkit has
        // cleared its focused state, but not its text or selection.
        if (alive && m_ownWindowHasKeyboard)
            return tracked;
    }
    // Gone stale, or no focus event seen yet (we started after the user focused the field).
    const AXUIElement found = AtspiFocusedFieldSearch(m_hub).find(frontmost);
    if (found)
        m_hub.rememberFocused(found);
    return found;
}

AtspiAccessible* AtspiAttributeReader::applicationObject(qint32 pid)
{
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    const int apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int a = 0; a < apps; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), a, nullptr);
        if (app && m_hub.pidOf(app) == pid)
            return app;
        if (app)
            g_object_unref(app);
    }
    return nullptr;
}

AXAttributeResult AtspiAttributeReader::readApplication(qint32 pid, const QString& attribute)
{
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXApplication")));
    if (attribute == AXNames::focusedUIElementAttribute()) {
        const AXUIElement focused = focusedElement();
        const auto* ref = focused.ref<AtspiElement>();
        return ref && ref->pid() == pid ? ok(AXAttributeValue::fromElement(focused)) : failure(AXError::noValue);
    }
    GObjectPtr<AtspiAccessible> app(applicationObject(pid));
    if (attribute == AXNames::focusedWindowAttribute()) {
        const AXAttributeResult window = app ? readFocusedWindow(app.get(), pid) : failure(AXError::noValue);
        return window.error == AXError::success ? window : readX11Window(pid);
    }
    if (!app)
        return failure(AXError::cannotComplete);
    if (attribute == AXNames::titleAttribute())
        return ok(AXAttributeValue::fromString(takeString(atspi_accessible_get_name(app.get(), nullptr))));
    if (attribute == AXNames::windowsAttribute() || attribute == AXNames::childrenAttribute()) {
        QList<AXUIElement> windows;
        const int count = childCount(app.get());
        for (int i = 0; i < count; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(app.get(), i, nullptr));
            if (child)
                windows.append(AtspiElement::accessible(child.get(), pid));
        }
        return ok(AXAttributeValue::fromElements(windows));
    }
    return failure(AXError::attributeUnsupported);
}

AXAttributeResult AtspiAttributeReader::readFocusedWindow(AtspiAccessible* app, qint32 pid)
{
    // The window holding the focused element: its ancestor right below the application.
    const AXUIElement focused = focusedElement();
    const auto* ref = focused.ref<AtspiElement>();
    if (ref && ref->pid() == pid) {
        GObjectPtr<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(ref->object())));
        for (int depth = 0; depth < 100; ++depth) {
            GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), nullptr));
            if (!parent)
                break;
            if (atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_APPLICATION)
                return ok(AXAttributeValue::fromElement(AtspiElement::accessible(current.get(), pid)));
            current.swap(parent);
        }
    }
    const int count = childCount(app);
    for (int i = 0; i < count; ++i) {
        GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(app, i, nullptr));
        if (child && hasState(child.get(), ATSPI_STATE_ACTIVE))
            return ok(AXAttributeValue::fromElement(AtspiElement::accessible(child.get(), pid)));
    }
    return failure(AXError::noValue);
}

AXAttributeResult AtspiAttributeReader::readX11Window(qint32 pid)
{
    // An application without accessibility (xterm): its X window, which has a title at least.
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const quint32 window = windows ? windows->frontWindowOf(pid) : 0;
    return window ? ok(AXAttributeValue::fromElement(AtspiElement::x11Window(window, pid))) : failure(AXError::noValue);
}

AXAttributeResult AtspiAttributeReader::readX11WindowAttribute(quint32 window, const QString& attribute)
{
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXWindow")));
    if (attribute != AXNames::titleAttribute())
        return failure(AXError::attributeUnsupported);
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const std::optional<QString> title = windows ? windows->title(window) : std::nullopt;
    return title ? ok(AXAttributeValue::fromString(*title)) : failure(AXError::noValue);
}

AXAttributeResult AtspiAttributeReader::readAccessible(AtspiAccessible* object, qint32 pid, const QString& attribute)
{
    if (!object)
        return failure(AXError::invalidUIElement);
    if (attribute == AXNames::roleAttribute()) {
        const QString role = AtspiRoles::roleOf(object);
        return role.isEmpty() ? failure(AXError::invalidUIElement) : ok(AXAttributeValue::fromString(role));
    }
    if (attribute == AXNames::titleAttribute()) {
        GErrorSlot error;
        const QString name = takeString(atspi_accessible_get_name(object, error.out()));
        return error.failed() ? failure(AXError::invalidUIElement) : ok(AXAttributeValue::fromString(name));
    }
    if (attribute == AXNames::positionAttribute() || attribute == AXNames::sizeAttribute()) {
        const std::optional<QRectF> rect = AtspiCalls::extentsOf(object);
        if (!rect)
            return failure(AXError::attributeUnsupported);
        return ok(attribute == AXNames::positionAttribute() ? AXAttributeValue::fromPoint(rect->topLeft())
                                                            : AXAttributeValue::fromSize(rect->size()));
    }
    if (attribute == AXNames::childrenAttribute()) {
        QList<AXUIElement> children;
        GErrorSlot error;
        const int count = childCount(object, error.out());
        if (error.failed())
            return failure(AXError::invalidUIElement);
        for (int i = 0; i < count; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, nullptr));
            if (child)
                children.append(AtspiElement::accessible(child.get(), pid));
        }
        return ok(AXAttributeValue::fromElements(children));
    }
    if (attribute == AXNames::placeholderValueAttribute()) {
        // GTK names it in an object attribute; Qt gives a line edit's placeholder as its description.
        GHashTable* attributes = atspi_accessible_get_attributes(object, nullptr);
        if (attributes) {
            const auto* placeholder = static_cast<const gchar*>(g_hash_table_lookup(attributes, "placeholder-text"));
            const QString text = QString::fromUtf8(placeholder);
            g_hash_table_unref(attributes);
            if (placeholder)
                return ok(AXAttributeValue::fromString(text));
        }
        // Asked of the application object: a child answers with nothing the first time it is asked.
        GObjectPtr<AtspiAccessible> application(atspi_accessible_get_application(object, nullptr));
        const QString toolkit =
            application ? takeString(atspi_accessible_get_toolkit_name(application.get(), nullptr)) : QString();
        if (toolkit.compare(QStringLiteral("Qt"), Qt::CaseInsensitive) == 0) {
            const QString description = takeString(atspi_accessible_get_description(object, nullptr));
            if (!description.isEmpty())
                return ok(AXAttributeValue::fromString(description));
        }
        return failure(AXError::noValue);
    }
    if (attribute.contains(QStringLiteral("TextMarker")))
        return failure(AXError::attributeUnsupported);

    return AtspiTextAttributes::read(object, attribute);
}
