#include "WindowManagerRoundTrip.h"

#include "EventLoopDrain.h"
#include "platform/linux/x11/XcbAtom.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

class FrameExtentsWatch : public QAbstractNativeEventFilter
{
public:
    FrameExtentsWatch(xcb_window_t window, xcb_atom_t atom)
        : m_window(window)
        , m_atom(atom)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameExtentsWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == m_window && property->atom == m_atom)
            answered = true;
        return false;
    }

    bool answered = false;

private:
    xcb_window_t m_window;
    xcb_atom_t m_atom;
};

} // namespace

namespace Barrier {

bool windowManagerRoundTrip(int timeoutMs)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    QWindow window; // never shown: Qt selects property changes on every window it creates
    window.create();
    const auto id = static_cast<xcb_window_t>(window.winId());
    FrameExtentsWatch watch(id, Xcb::atom(connection, "_NET_FRAME_EXTENTS"));
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = Xcb::atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_send_event(connection,
                   0,
                   root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
    return QTest::qWaitFor([&watch] { return watch.answered; }, timeoutMs) && drainEventLoop();
}

} // namespace Barrier
