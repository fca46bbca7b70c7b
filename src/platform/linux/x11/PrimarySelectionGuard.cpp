#include "platform/linux/x11/PrimarySelectionGuard.h"

#include "platform/linux/x11/X11WindowProperties.h"

#include <QLoggingCategory>
#include <atomic>
#include <dlfcn.h>
#include <xcb/xcb.h>

namespace {

std::atomic<xcb_connection_t*> guardedConnection{nullptr};

using SetSelectionOwner = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t, xcb_atom_t, xcb_timestamp_t);

SetSelectionOwner library()
{
    static const auto function = reinterpret_cast<SetSelectionOwner>(dlsym(RTLD_NEXT, "xcb_set_selection_owner"));
    return function;
}

} // namespace

extern "C" xcb_void_cookie_t
xcb_set_selection_owner(xcb_connection_t* connection, xcb_window_t owner, xcb_atom_t selection, xcb_timestamp_t time)
{
    // A request of its own keeps the caller's sequence numbers as it expects them.
    if (selection == XCB_ATOM_PRIMARY && connection && connection == guardedConnection.load())
        return xcb_no_operation(connection);
    return library()(connection, owner, selection, time);
}

namespace PrimarySelectionGuard {

bool install()
{
    xcb_connection_t* connection = X11WindowProperties::guiConnection();
    // The replacement is what the process finds only when the executable exports it.
    void* found = dlsym(RTLD_DEFAULT, "xcb_set_selection_owner");
    if (!connection || found != reinterpret_cast<void*>(&xcb_set_selection_owner) || !library())
        return false;
    guardedConnection = connection;
    // Qt notes every refused ownership; here refusing it is the point.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.clipboard.warning=false"));
    return true;
}

} // namespace PrimarySelectionGuard
