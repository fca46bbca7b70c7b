#include "AtspiCalls.h"

#include "GErrorSlot.h"
#include "GObjectPtr.h"

namespace AtspiCalls {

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

std::optional<QRectF> extentsOf(AtspiAccessible* object)
{
    GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component)
        return std::nullopt;
    GErrorSlot error;
    const RectPtr rect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    return QRectF(rect->x, rect->y, rect->width, rect->height);
}

} // namespace AtspiCalls
