#include "XRoundTrip.h"

#include "EventLoopDrain.h"
#include "platform/linux/x11/XcbAtom.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest>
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

} // namespace

namespace Barrier {

bool xRoundTrip(int timeoutMs)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    QWindow window; // never shown: Qt selects property changes on every window it creates
    window.create();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t atom = Xcb::atom(connection, "_TAV_TEST_ROUND_TRIP");
    PropertyWatch watch(id, atom);
    const quint32 value = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection);
    return QTest::qWaitFor([&watch] { return watch.seen; }, timeoutMs) && drainEventLoop();
}

} // namespace Barrier
