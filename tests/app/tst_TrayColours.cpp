// The tray icon's colour on the headless desktop's tray host: the colour the host asks for in its
// manager window's _NET_SYSTEM_TRAY_COLORS, and the theme's text colour while it asks for none.

#include "app/TrayIconImage.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11Workspace.h"

#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QTest>
#include <xcb/xcb.h>

namespace {

// The window that owns the tray selection of screen 0; 0 when there is no tray.
quint32 trayManager()
{
    xcb_connection_t* connection = X11WindowProperties::guiConnection();
    const QByteArray name = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return 0;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const quint32 window = owner ? owner->owner : 0;
    free(owner);
    free(atom);
    return window;
}

bool setTrayColours(quint32 manager, const QString& channels)
{
    return QProcess::execute(QStringLiteral("xprop"),
                             {QStringLiteral("-id"),
                              QString::number(manager),
                              QStringLiteral("-f"),
                              QStringLiteral("_NET_SYSTEM_TRAY_COLORS"),
                              QStringLiteral("32c"),
                              QStringLiteral("-set"),
                              QStringLiteral("_NET_SYSTEM_TRAY_COLORS"),
                              channels})
        == 0;
}

} // namespace

class TestTrayColours : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
        PlatformServices services;
        services.workspace = std::make_shared<X11Workspace>(QStringLiteral("org.tavolinai.test"));
        Platform::install(services);
    }
    void cleanupTestCase() { Platform::install({}); }

    void theHostsColourOrTheThemes()
    {
        const quint32 manager = trayManager();
        QVERIFY2(manager, "no tray host on this desktop");
        // The host says nothing: the theme's text colour.
        QCOMPARE(Platform::services().workspace->trayForegroundColor(), std::nullopt);
        QCOMPARE(TrayIconImage::foregroundColor(), QGuiApplication::palette().color(QPalette::WindowText));

        // A dark panel's host asks for light icons.
        QVERIFY(setTrayColours(manager, QStringLiteral("61166,61166,59624,65535,0,0,65535,65535,0,0,65535,0")));
        QCOMPARE(TrayIconImage::foregroundColor(), QColor::fromRgba64(61166, 61166, 59624));
        QVERIFY(TrayIconImage::foregroundColor().lightness() > 200);
    }
};

QTEST_MAIN(TestTrayColours)
#include "tst_TrayColours.moc"
