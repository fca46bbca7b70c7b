#include "platform/linux/atspi/AtspiCalls.h"

#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <algorithm>

namespace {

bool answersInWindowCoordinates(AtspiAccessible* object)
{
    GObjectPtr<AtspiAccessible> application(atspi_accessible_get_application(object, nullptr));
    if (!application)
        return false;
    const QString toolkit = AtspiCalls::takeString(atspi_accessible_get_toolkit_name(application.get(), nullptr));
    if (toolkit.compare(QStringLiteral("GTK"), Qt::CaseInsensitive) != 0)
        return false;
    const QString version = AtspiCalls::takeString(atspi_accessible_get_toolkit_version(application.get(), nullptr));
    return version.startsWith(QStringLiteral("4."));
}

} // namespace

namespace AtspiCalls {

ScreenCoordinates screenCoordinatesOf(AtspiAccessible* object)
{
    if (!answersInWindowCoordinates(object))
        return {};
    const X11WindowProperties* properties = X11WindowProperties::ofGuiConnection();
    GErrorSlot error;
    const auto pid = static_cast<qint32>(atspi_accessible_get_process_id(object, error.out()));
    const std::optional<QPoint> origin =
        properties && !error.failed() ? properties->origin(properties->frontWindowOf(pid)) : std::nullopt;
    return {ATSPI_COORD_TYPE_WINDOW, origin.value_or(QPoint())};
}

QString takeString(gchar* text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

bool hasState(AtspiAccessible* object, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

int childCount(AtspiAccessible* object, GError** error)
{
    constexpr int maximumChildren = 2000;
    return std::min(atspi_accessible_get_child_count(object, error), maximumChildren);
}

std::optional<QRectF> extentsOf(AtspiAccessible* object)
{
    GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component)
        return std::nullopt;
    const ScreenCoordinates coordinates = screenCoordinatesOf(object);
    GErrorSlot error;
    const RectPtr rect(atspi_component_get_extents(component.get(), coordinates.type, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    return coordinates.onScreen(*rect);
}

} // namespace AtspiCalls
