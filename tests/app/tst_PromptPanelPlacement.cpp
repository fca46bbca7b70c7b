// Where the prompt panel shows on a real X server with a window manager: on the screen of the user's
// window, with room below for the panel's full height, also after the user's window has gone and a new
// one came. Positions are read back from the X server.

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XcbAtom.h"
#include "prompt/PromptViewModel.h"
#include "prompt/views/FloatingPanel.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "signals/XCEnvironment.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/XRoundTrip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <xcb/xcb.h>

class TestPromptPanelPlacement : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<AppDelegate> m_hub;

    // A window of the user's, active.
    static std::unique_ptr<QWidget> userWindow(const QRect& geometry)
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Editor"));
        window->setGeometry(geometry);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return {};
        return window;
    }

    // Where the X server has the panel.
    QRect panelOnServer() const
    {
        const X11WindowProperties windows(X11WindowProperties::guiConnection());
        return windows.frame(quint32(m_hub->promptPanel()->winId())).value_or(QRect());
    }

    bool settle() const { return Barrier::drainEventLoop() && Barrier::xRoundTrip() && Barrier::drainEventLoop(); }

    // The window manager moves the panel, as at the end of the user's drag (EWMH, from a pager).
    void moveAsTheUserDoes(const QPoint& to) const
    {
        xcb_connection_t* connection = X11WindowProperties::guiConnection();
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = quint32(m_hub->promptPanel()->winId());
        message.type = Xcb::atom(connection, "_NET_MOVERESIZE_WINDOW");
        message.data.data32[0] = XCB_GRAVITY_STATIC | (1 << 8) | (1 << 9) | (2 << 12);
        message.data.data32[1] = quint32(to.x());
        message.data.data32[2] = quint32(to.y());
        xcb_send_event(connection,
                       0,
                       X11WindowProperties::ofGuiConnection()->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

    // Tells Qt that the panel lies at the screen's corner while it does not, as Qt's own record can end
    // up when it asks where the panel is while the window manager is still placing it.
    void reportStalePosition() const
    {
        xcb_connection_t* connection = X11WindowProperties::guiConnection();
        const QWidget* panel = m_hub->promptPanel();
        xcb_configure_notify_event_t notify{};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = quint32(panel->winId());
        notify.window = notify.event;
        notify.x = 0;
        notify.y = 0;
        notify.width = quint16(panel->width());
        notify.height = quint16(panel->height());
        xcb_send_event(
            connection, 0, notify.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection);
    }

    // Shown as the hotkey shows it, then grown to the full height as the first piece of an answer grows it.
    void showAndGrow()
    {
        m_hub->showPromptPanel();
        QVERIFY(QTest::qWaitForWindowExposed(m_hub->promptPanel()));
        QVERIFY(settle());
        // Small again, also after an answer had made it tall.
        QCOMPARE(panelOnServer().height(), 120);
        PromptViewModel* vm = m_hub->promptViewModel();
        vm->setPromptContext(QStringLiteral("The first piece of an answer"));
        vm->resizeToFullView(false, PromptViewModel::height(PromptViewModel::ViewMode::full));
        QVERIFY(settle());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        PlatformServices services = Platform::services();
        services.workspace = std::make_shared<X11Workspace>(XCEnvironment::bundleIdentifier());
        Platform::install(services);
        m_hub = std::make_unique<AppDelegate>();
        m_hub->applicationDidFinishLaunching();
    }

    void cleanup()
    {
        m_hub.reset();
        Platform::install({});
        m_desktop.reset();
    }

    void grownPanelStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("userWindow");
        QTest::newRow("window at the top") << QRect(60, 40, 500, 300);
        QTest::newRow("window at the bottom") << QRect(900, 700, 600, 300);
    }

    void grownPanelStaysOnTheScreen()
    {
        QFETCH(QRect, userWindow);
        const std::unique_ptr<QWidget> editor = TestPromptPanelPlacement::userWindow(userWindow);
        QVERIFY(editor);
        const QRect screen = editor->screen()->availableGeometry();

        showAndGrow();
        if (QTest::currentTestFailed())
            return;
        const QRect grown = panelOnServer();
        QCOMPARE(grown.height(), 650);
        QVERIFY2(screen.contains(grown),
                 qPrintable(QStringLiteral("the panel at %1,%2 %3x%4")
                                .arg(grown.x())
                                .arg(grown.y())
                                .arg(grown.width())
                                .arg(grown.height())));
        // Centred across, with as much room above as below.
        QVERIFY(qAbs(grown.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs((grown.top() - screen.top()) - (screen.bottom() - grown.bottom())) <= 1);
    }

    void placedAnewAfterTheUserWindowCameBack()
    {
        std::unique_ptr<QWidget> editor = userWindow(QRect(100, 100, 500, 300));
        QVERIFY(editor);
        showAndGrow();
        if (QTest::currentTestFailed())
            return;
        m_hub->closePromptPanel();
        QVERIFY(settle());

        // The editor restarts: its window goes, a new one comes elsewhere.
        editor.reset();
        QVERIFY(settle());
        editor = userWindow(QRect(700, 500, 500, 300));
        QVERIFY(editor);
        showAndGrow();
        if (QTest::currentTestFailed())
            return;
        const QRect grown = panelOnServer();
        const QRect screen = editor->screen()->availableGeometry();
        QVERIFY2(screen.contains(grown) && grown.topLeft() != screen.topLeft(),
                 qPrintable(QStringLiteral("the panel at %1,%2").arg(grown.x()).arg(grown.y())));
        QVERIFY(qAbs(grown.center().x() - screen.center().x()) <= 1);
    }

    void resizeKeepsThePanelWhereTheUserMovedIt()
    {
        const std::unique_ptr<QWidget> editor = userWindow(QRect(100, 100, 500, 300));
        QVERIFY(editor);
        m_hub->showPromptPanel();
        QVERIFY(QTest::qWaitForWindowExposed(m_hub->promptPanel()));
        QVERIFY(settle());
        const QPoint moved = panelOnServer().topLeft() + QPoint(-200, 90);
        moveAsTheUserDoes(moved);
        QTRY_COMPARE(panelOnServer().topLeft(), moved);
        QVERIFY(settle());

        reportStalePosition();
        QVERIFY(settle());
        QCOMPARE(m_hub->promptPanel()->pos(), QPoint(0, 0));
        QCOMPARE(panelOnServer().topLeft(), moved);

        // Grown as the first piece of an answer grows it, then small again as a new prompt makes it.
        for (const double height : {650.0, 120.0}) {
            NotificationCenter::defaultCenter().post(NotificationName::resizePromptWindow(),
                                                     {{QStringLiteral("height"), height}});
            QVERIFY(settle());
            QTRY_COMPARE(panelOnServer().height(), qRound(height));
            QCOMPARE(panelOnServer().topLeft(), moved);
        }
    }
};

QTEST_MAIN(TestPromptPanelPlacement)
#include "tst_PromptPanelPlacement.moc"
