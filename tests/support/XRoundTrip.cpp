#include "XRoundTrip.h"

#include "EventLoopDrain.h"
#include "platform/linux/x11/XcbAtom.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <xcb/xcb.h>

namespace {

class PropertyWatch : public QAbstractNativeEventFilter
{
public:
    PropertyWatch(xcb_window_t window, xcb_atom_t atom)
        : m_window(window)
        , m_atom(atom)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == m_window && property->atom == m_atom)
            seen = true;
        return false;
    }

    bool seen = false;

private:
    xcb_window_t m_window;
    xcb_atom_t m_atom;
};

// Makes a window of ours (never shown: Qt selects property changes on every window it creates), has
// trigger ask for a change of one of its properties, and waits until Qt has handled that change.
bool waitForPropertyChange(const char* atomName,
                           const std::function<void(xcb_connection_t*, xcb_window_t, xcb_atom_t)>& trigger,
                           int timeoutMs)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    QWindow window;
    window.create();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t atom = Xcb::atom(connection, atomName);
    PropertyWatch watch(id, atom);
    trigger(connection, id, atom);
    xcb_flush(connection);
    return QTest::qWaitFor([&watch] { return watch.seen; }, timeoutMs) && Barrier::drainEventLoop();
}

} // namespace

namespace Barrier {

bool xRoundTrip(int timeoutMs)
{
    return waitForPropertyChange(
        "_TAV_TEST_ROUND_TRIP",
        [](xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
            const quint32 value = 1;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1, &value);
        },
        timeoutMs);
}

bool windowManagerRoundTrip(int timeoutMs)
{
    return waitForPropertyChange(
        "_NET_FRAME_EXTENTS",
        [](xcb_connection_t* connection, xcb_window_t window, xcb_atom_t) {
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = window;
            request.type = Xcb::atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_send_event(connection,
                           0,
                           root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&request));
        },
        timeoutMs);
}

} // namespace Barrier
