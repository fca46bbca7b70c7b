#include "ui/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

std::optional<bool>& overrideValue()
{
    static std::optional<bool> value;
    return value;
}

bool askXServer()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    int screen = 0;
    if (const char* display = ::getenv("DISPLAY")) {
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(atomName.size()), atomName.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

namespace Compositing {

bool isActive()
{
    if (overrideValue())
        return *overrideValue();
    return askXServer();
}

void setOverride(std::optional<bool> active)
{
    overrideValue() = active;
}

} // namespace Compositing
