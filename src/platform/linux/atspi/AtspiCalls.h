#pragma once

#include "platform/AXTypes.h"

#include <QRectF>
#include <QString>
#include <atspi/atspi.h>
#include <memory>
#include <optional>

// Small helpers the AT-SPI backend reads attributes with: owned results of AT-SPI calls and the replies.
namespace AtspiCalls {

inline AXAttributeResult ok(AXAttributeValue value)
{
    return {AXError::success, std::move(value)};
}
inline AXAttributeResult failure(AXError error)
{
    return {error, std::nullopt};
}

// Takes ownership of a string AT-SPI returns.
QString takeString(gchar* text);
bool hasState(AtspiAccessible* object, AtspiStateType state);
// The number of children to look at: a broken or huge tree may claim any number.
int childCount(AtspiAccessible* object, GError** error = nullptr);
// How to ask an object for positions on the screen: the coordinate type to ask in and what to add to
// its answers. GTK 4 answers relative to its window whatever is asked (and refuses screen coordinates
// for characters): it is asked for window coordinates, and the X window's origin is added.
struct ScreenCoordinates
{
    AtspiCoordType type = ATSPI_COORD_TYPE_SCREEN;
    QPointF offset;

    QRectF onScreen(const AtspiRect& rect) const
    {
        return QRectF(rect.x + offset.x(), rect.y + offset.y(), rect.width, rect.height);
    }
};
ScreenCoordinates screenCoordinatesOf(AtspiAccessible* object);

// On the screen; none without a component interface or on failure.
std::optional<QRectF> extentsOf(AtspiAccessible* object);

struct FreeRect
{
    void operator()(AtspiRect* rect) const { g_free(rect); }
};
using RectPtr = std::unique_ptr<AtspiRect, FreeRect>;

} // namespace AtspiCalls
