#include "platform/linux/x11/X11WindowProperties.h"

#include "platform/linux/x11/NetWmIcon.h"
#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <memory>
#include <mutex>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {

using Xcb::own;

// Room for every size up to the largest an icon may have (NetWmIcon::maximumSide), twice over.
constexpr quint32 maximumIconValues = 4 * 1024 * 1024;

Xcb::ReplyPtr<xcb_get_property_reply_t>
property(xcb_connection_t* connection, quint32 window, quint32 atom, quint32 type, quint32 length)
{
    return own(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, length), nullptr));
}

} // namespace

X11WindowProperties::X11WindowProperties(xcb_connection_t* connection)
    : m_connection(connection)
{
    if (!m_connection)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Read on every activation and for every client window: interned once, not per read.
    m_activeWindowAtom = Xcb::atom(m_connection, "_NET_ACTIVE_WINDOW");
    m_pidAtom = Xcb::atom(m_connection, "_NET_WM_PID");
    m_clientListAtom = Xcb::atom(m_connection, "_NET_CLIENT_LIST");
    m_iconAtom = Xcb::atom(m_connection, "_NET_WM_ICON");
    m_stackingAtom = Xcb::atom(m_connection, "_NET_CLIENT_LIST_STACKING");
    m_nameAtom = Xcb::atom(m_connection, "_NET_WM_NAME");
    m_utf8Atom = Xcb::atom(m_connection, "UTF8_STRING");
    m_windowTypeAtom = Xcb::atom(m_connection, "_NET_WM_WINDOW_TYPE");
    m_normalTypeAtom = Xcb::atom(m_connection, "_NET_WM_WINDOW_TYPE_NORMAL");
    m_dialogTypeAtom = Xcb::atom(m_connection, "_NET_WM_WINDOW_TYPE_DIALOG");
}

xcb_connection_t* X11WindowProperties::guiConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

const X11WindowProperties* X11WindowProperties::ofGuiConnection()
{
    static std::once_flag made;
    static std::unique_ptr<const X11WindowProperties> properties;
    if (xcb_connection_t* connection = guiConnection())
        std::call_once(made, [connection] { properties = std::make_unique<X11WindowProperties>(connection); });
    return properties.get();
}

quint32 X11WindowProperties::activeWindow() const
{
    if (!m_connection)
        return 0;
    const auto reply = property(m_connection, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 1);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

QList<quint32> X11WindowProperties::clientWindows() const
{
    return windowList(m_clientListAtom);
}

QList<quint32> X11WindowProperties::stackingOrder() const
{
    return windowList(m_stackingAtom);
}

QList<quint32> X11WindowProperties::windowList(quint32 atom) const
{
    QList<quint32> windows;
    if (!m_connection)
        return windows;
    const auto reply = property(m_connection, m_root, atom, XCB_ATOM_WINDOW, 4096);
    if (!reply || reply->type != XCB_ATOM_WINDOW)
        return windows;
    const auto* ids = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        windows.append(ids[i]);
    return windows;
}

std::pair<QString, QString> X11WindowProperties::windowClass(quint32 window) const
{
    if (!m_connection)
        return {};
    const auto reply = property(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    if (!reply)
        return {};
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> parts = raw.split('\0');
    return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

qint32 X11WindowProperties::pid(quint32 window) const
{
    if (!m_connection)
        return 0;
    const auto reply = property(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL, 1);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return clientPid(window);
    return static_cast<qint32>(*static_cast<const quint32*>(xcb_get_property_value(reply.get())));
}

qint32 X11WindowProperties::clientPid(quint32 resource) const
{
    if (!m_connection || !resource)
        return 0;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_res_id);
    if (!extension || !extension->present)
        return 0;
    xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto reply =
        own(xcb_res_query_client_ids_reply(m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4)
            continue;
        return static_cast<qint32>(*xcb_res_client_id_value_value(it.data));
    }
    return 0;
}

QString X11WindowProperties::program(quint32 window) const
{
    const qint32 owner = pid(window);
    if (owner <= 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner)).symLinkTarget();
}

QImage X11WindowProperties::icon(quint32 window) const
{
    if (!m_connection)
        return {};
    const auto reply = property(m_connection, window, m_iconAtom, XCB_ATOM_CARDINAL, maximumIconValues);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32)
        return {};
    return NetWmIcon::largest(static_cast<const quint32*>(xcb_get_property_value(reply.get())),
                              xcb_get_property_value_length(reply.get()) / 4);
}

quint32 X11WindowProperties::frontWindowOf(qint32 owner) const
{
    if (owner <= 0)
        return 0;
    const quint32 active = activeWindow();
    if (active && pid(active) == owner)
        return active;
    const QList<quint32> windows = stackingOrder();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (pid(*it) == owner)
            return *it;
    }
    return 0;
}

qint32 X11WindowProperties::frontPidExcept(qint32 excluded) const
{
    const quint32 active = activeWindow();
    if (const qint32 owner = active ? pid(active) : 0; owner > 0 && owner != excluded)
        return owner;
    // Docks and desktop panels (a tray) stay above every window: only an application's own windows count.
    const QList<quint32> windows = stackingOrder();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (const qint32 owner = pid(*it); owner > 0 && owner != excluded && isApplicationWindow(*it))
            return owner;
    }
    return 0;
}

bool X11WindowProperties::isApplicationWindow(quint32 window) const
{
    // _NET_WM_WINDOW_TYPE: none means a normal window (EWMH).
    const auto reply = property(m_connection, window, m_windowTypeAtom, XCB_ATOM_ATOM, 16);
    if (!reply || reply->type != XCB_ATOM_ATOM || xcb_get_property_value_length(reply.get()) < 4)
        return true;
    const quint32 type = *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return type == m_normalTypeAtom || type == m_dialogTypeAtom;
}

std::optional<QString> X11WindowProperties::title(quint32 window) const
{
    if (!m_connection || !window)
        return std::nullopt;
    if (const auto reply = property(m_connection, window, m_nameAtom, m_utf8Atom, 1024);
        reply && reply->type == m_utf8Atom && reply->format == 8) {
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }
    // WM_NAME: Latin-1 as STRING; COMPOUND_TEXT only while it holds no switch to another character set.
    const auto reply = property(m_connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 1024);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return std::nullopt;
    const QByteArray name(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    if (reply->type != XCB_ATOM_STRING && name.contains('\x1b'))
        return std::nullopt;
    return QString::fromLatin1(name);
}

std::optional<QPoint> X11WindowProperties::origin(quint32 window) const
{
    if (!m_connection || !window)
        return std::nullopt;
    const auto reply = own(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

bool X11WindowProperties::isViewable(quint32 window) const
{
    if (!m_connection || !window)
        return false;
    const auto reply =
        own(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<QRect> X11WindowProperties::frame(quint32 window) const
{
    const std::optional<QPoint> topLeft = origin(window);
    if (!topLeft)
        return std::nullopt;
    const auto reply = own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!reply)
        return std::nullopt;
    return QRect(*topLeft, QSize(reply->width, reply->height));
}
