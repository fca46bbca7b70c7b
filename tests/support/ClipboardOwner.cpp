#include "ClipboardOwner.h"

#include "platform/linux/x11/XcbAtom.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace Barrier {

quint32 clipboardOwner()
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_get_selection_owner_cookie_t cookie =
        xcb_get_selection_owner(connection, Xcb::atom(connection, "CLIPBOARD"));
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->owner : XCB_NONE;
}

} // namespace Barrier
