#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/AXNames.h"
#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiEventHub.h"
#include "platform/linux/atspi/AtspiFocusedFieldSearch.h"
#include "platform/linux/atspi/AtspiObserver.h"
#include "platform/linux/atspi/AtspiRoles.h"
#include "platform/linux/atspi/AtspiTextAttributes.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"
#include "platform/linux/x11/OwnWindowAttributes.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>
#include <atspi/atspi.h>
#include <optional>

namespace {

// A hung application must not freeze the GUI thread for long; a starting one may take a while.
constexpr int callTimeoutMs = 1500;
constexpr int startupTimeoutMs = 15000;

} // namespace

using AtspiCalls::childCount;
using AtspiCalls::failure;
using AtspiCalls::hasState;
using AtspiCalls::ok;
using AtspiCalls::takeString;

AtspiAccessibility::AtspiAccessibility()
{
    // 0: initialized now; 1: already initialized (by another instance): both usable.
    const int status = atspi_init();
    m_available = status == 0 || status == 1;
    if (!m_available)
        return;
    atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
    m_hub = new AtspiEventHub(QCoreApplication::instance());
}

AtspiAccessibility::~AtspiAccessibility()
{
    delete m_hub.data();
}

AXUIElement AtspiAccessibility::createSystemWide()
{
    return AtspiElement::systemWide();
}

AXUIElement AtspiAccessibility::createApplication(qint32 pid)
{
    return AtspiElement::application(pid);
}

bool AtspiAccessibility::isProcessTrustedWithOptions(bool) const
{
    // Nothing to prompt for: the switch is the desktop's, turned on from the permission pane's stand-in.
    const bool enabled = AccessibilityBus::isEnabled().value_or(false);
    *m_busEnabled = enabled ? 1 : 0;
    return m_available && enabled;
}

AXObserverCreateResult AtspiAccessibility::observerCreate(qint32 pid)
{
    if (!m_available || !m_hub)
        return {AXError::apiDisabled, nullptr};
    if (pid <= 0)
        return {AXError::illegalArgument, nullptr};
    auto observer = std::make_unique<AtspiObserver>(pid);
    m_hub->addObserver(observer.get());
    return {AXError::success, std::move(observer)};
}

AXAttributeResult AtspiAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    switch (ref->kind()) {
    case AtspiElement::Kind::ownApplication:
        return OwnWindowAttributes::readApplication(attribute);
    case AtspiElement::Kind::ownWindow:
        return ref->window() ? OwnWindowAttributes::readWindow(ref->window(), attribute)
                             : failure(AXError::invalidUIElement);
    case AtspiElement::Kind::systemWide:
        return m_available ? readSystemWide(attribute) : failure(AXError::apiDisabled);
    case AtspiElement::Kind::application:
        return m_available ? readApplication(ref->pid(), attribute) : failure(AXError::apiDisabled);
    case AtspiElement::Kind::accessible:
        return readAccessible(ref->object(), ref->pid(), attribute);
    case AtspiElement::Kind::x11Window:
        return readX11WindowAttribute(ref->x11WindowId(), attribute);
    }
    return failure(AXError::failure);
}

AXAttributeResult AtspiAccessibility::readSystemWide(const QString& attribute)
{
    if (attribute == AXNames::focusedUIElementAttribute()) {
        const AXUIElement focused = focusedElement();
        return focused ? ok(AXAttributeValue::fromElement(focused)) : failure(AXError::noValue);
    }
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXSystemWide")));
    return failure(AXError::attributeUnsupported);
}

namespace {

// One of our panels that takes the keyboard is on screen: the window manager may not have handed it the
// focus yet, but the user's toolkit may already have cleared its focused state.
bool ownPanelTakesKeyboard()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Tool
            && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return true;
    }
    return false;
}

} // namespace

AXUIElement AtspiAccessibility::focusedElement()
{
    if (!m_hub)
        return {};
    // A browser keeps its web field focused while its window is in the background: only the frontmost
    // application's element counts.
    const qint32 frontmost = AtspiFocusedFieldSearch::frontmostPid();
    const AXUIElement tracked = m_hub->lastFocused();
    if (const auto* ref = tracked.ref<AtspiElement>();
        ref && AtspiFocusedFieldSearch::belongsTo(ref->pid(), frontmost)) {
        GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(ref->object()));
        const bool alive = states && !atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT);
        if (alive && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return tracked;
        // While one of our windows has the keyboard (the prompt panel), the element the user left stays
        // the focused one, as it would behind a panel that does not take the focus. Its toolkit has
        // cleared its focused state, but not its text or selection.
        if (alive && (QGuiApplication::focusWindow() || ownPanelTakesKeyboard()))
            return tracked;
    }
    // Gone stale, or no focus event seen yet (we started after the user focused the field).
    const AXUIElement found = AtspiFocusedFieldSearch(*m_hub).find(frontmost);
    if (found)
        m_hub->rememberFocused(found);
    return found;
}

AtspiAccessible* AtspiAccessibility::applicationObject(qint32 pid)
{
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop || !m_hub)
        return nullptr;
    const int apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int a = 0; a < apps; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), a, nullptr);
        if (app && m_hub->pidOf(app) == pid)
            return app;
        if (app)
            g_object_unref(app);
    }
    return nullptr;
}

AXAttributeResult AtspiAccessibility::readApplication(qint32 pid, const QString& attribute)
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

AXAttributeResult AtspiAccessibility::readFocusedWindow(AtspiAccessible* app, qint32 pid)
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

AXAttributeResult AtspiAccessibility::readX11Window(qint32 pid)
{
    // An application without accessibility (xterm): its X window, which has a title at least.
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const quint32 window = windows ? windows->frontWindowOf(pid) : 0;
    return window ? ok(AXAttributeValue::fromElement(AtspiElement::x11Window(window, pid))) : failure(AXError::noValue);
}

AXAttributeResult AtspiAccessibility::readX11WindowAttribute(quint32 window, const QString& attribute)
{
    if (attribute == AXNames::roleAttribute())
        return ok(AXAttributeValue::fromString(QStringLiteral("AXWindow")));
    if (attribute != AXNames::titleAttribute())
        return failure(AXError::attributeUnsupported);
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const std::optional<QString> title = windows ? windows->title(window) : std::nullopt;
    return title ? ok(AXAttributeValue::fromString(*title)) : failure(AXError::noValue);
}

AXAttributeResult AtspiAccessibility::readAccessible(AtspiAccessible* object, qint32 pid, const QString& attribute)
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

AXAttributeResult AtspiAccessibility::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                      const QString& attribute,
                                                                      const AXAttributeValue& parameter)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    if (attribute != AXNames::boundsForRangeParameterizedAttribute() || ref->kind() != AtspiElement::Kind::accessible)
        return failure(AXError::parameterizedAttributeUnsupported);
    return AtspiTextAttributes::boundsForRange(ref->object(), parameter);
}

AXError AtspiAccessibility::setAttributeValue(const AXUIElement& element,
                                              const QString& attribute,
                                              const AXAttributeValue& value)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return AXError::invalidUIElement;
    switch (ref->kind()) {
    case AtspiElement::Kind::ownWindow:
        return OwnWindowAttributes::setWindowAttribute(ref->window(), attribute, value);
    case AtspiElement::Kind::application:
    case AtspiElement::Kind::ownApplication: {
        if (attribute != AXNames::manualAccessibilityAttribute())
            return AXError::attributeUnsupported;
        if (!value.asBool())
            return AXError::illegalArgument;
        // What the switch asks for, applications exposing their widgets, is the desktop's bus switch here.
        // Asked on the GUI thread: turned on by a worker, as its launcher may not answer for seconds.
        if (*value.asBool() && *m_busEnabled != 1) {
            QThreadPool::globalInstance()->start([busEnabled = m_busEnabled] {
                if (!AccessibilityBus::isEnabled().value_or(false))
                    AccessibilityBus::setEnabled(true);
                *busEnabled = AccessibilityBus::isEnabled().value_or(false) ? 1 : 0;
            });
        }
        return AXError::success;
    }
    case AtspiElement::Kind::accessible: {
        if (attribute != AXNames::valueAttribute())
            return AXError::attributeUnsupported;
        const std::optional<QString> text = value.asString();
        if (!text)
            return AXError::illegalArgument;
        GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(ref->object()));
        if (!editable)
            return AXError::attributeUnsupported;
        GErrorSlot error;
        const bool done =
            atspi_editable_text_set_text_contents(editable.get(), text->toUtf8().constData(), error.out());
        return done && !error.failed() ? AXError::success : AXError::cannotComplete;
    }
    case AtspiElement::Kind::systemWide:
    case AtspiElement::Kind::x11Window:
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}
