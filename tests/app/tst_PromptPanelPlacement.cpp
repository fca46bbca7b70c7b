// Where the prompt panel shows on a real X server with a window manager: on the screen of the user's
// window, with room below for the panel's full height, also after the user's window has gone and a new
// one came. Positions are read back from the X server.

#include "app/AppDelegate.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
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
#include "support/PendingScripts.h"
#include "support/XRoundTrip.h"

#include <QGuiApplication>
#include <QScopeGuard>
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

    // Everything asked of the X server and of the window manager done, and Qt told of the outcome: the
    // window manager moves and resizes the panel on its own time, after an X round trip has returned.
    bool settle() const
    {
        return Barrier::drainEventLoop() && Barrier::xRoundTrip() && Barrier::windowManagerRoundTrip()
            && Barrier::drainEventLoop();
    }

    static QString described(const QRect& frame)
    {
        return QStringLiteral("the panel at %1,%2 %3x%4")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    }

    // Grown to its full height, whole on the screen, centred across, with as much room above as below.
    static void verifyGrownAndCentred(const QRect& grown, const QRect& screen)
    {
        QVERIFY2(grown.height() == 650 && screen.contains(grown), qPrintable(described(grown)));
        QVERIFY2(qAbs(grown.center().x() - screen.center().x()) <= 1, qPrintable(described(grown)));
        QVERIFY2(qAbs((grown.top() - screen.top()) - (screen.bottom() - grown.bottom())) <= 1,
                 qPrintable(described(grown)));
    }

    static void postResize(double height)
    {
        NotificationCenter::defaultCenter().post(NotificationName::resizePromptWindow(),
                                                 {{QStringLiteral("height"), height}});
    }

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
        // A read the panel started holds the workspace: ended here, it goes on this thread, not on the
        // script worker in the middle of the next test's events.
        QVERIFY(PendingScripts::waitUntilOver());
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
        verifyGrownAndCentred(panelOnServer(), screen);
    }

    // Openings with a suggestion overlay mapped before each and unmapped as the panel comes up (as the
    // hotkey's Return takes it away), each panel grown while the window manager is still mapping it and
    // Qt's record of its position reads the screen's corner, as it does while the window manager
    // reparents the panel. The window manager is held still by a server grab for that moment.
    void everyOpeningIsOverTheUserWindow()
    {
        const std::unique_ptr<QWidget> editor = userWindow(QRect(60, 40, 500, 300));
        QVERIFY(editor);
        const QRect screen = editor->screen()->availableGeometry();
        // The switch to the editor dismisses any overlay: it has come before the first.
        QVERIFY(settle());
        xcb_connection_t* connection = X11WindowProperties::guiConnection();
        for (int opening = 1; opening <= 50; ++opening) {
            m_hub->autocompleteWindowController()->showPanel(
                false, AutocompleteWindowController::identifier(), QPointF(editor->x() + 80, editor->y() + 50));
            QVERIFY(settle());
            QVERIFY(m_hub->autocompleteWindowController()->window()->isVisible());

            {
                xcb_grab_server(connection);
                xcb_flush(connection);
                const auto ungrab = qScopeGuard([connection] {
                    xcb_ungrab_server(connection);
                    xcb_flush(connection);
                });
                m_hub->showPromptPanel();
                m_hub->hideWindow(AppDelegate::Overlay::autocomplete);
                reportStalePosition();
                QVERIFY(Barrier::xRoundTrip());
                QCOMPARE(m_hub->promptPanel()->pos(), QPoint(0, 0));
                // As a selection grows it when the panel opens on one.
                postResize(650);
            }
            QVERIFY(settle());
            const QRect grown = panelOnServer();
            verifyGrownAndCentred(grown, screen);
            if (QTest::currentTestFailed()) {
                qWarning("opening %d", opening);
                return;
            }
            m_hub->closePromptPanel();
            QVERIFY(settle());
        }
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
        QVERIFY2(screen.contains(grown) && grown.topLeft() != screen.topLeft(), qPrintable(described(grown)));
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
        QTRY_COMPARE_WITH_TIMEOUT(panelOnServer().topLeft(), moved, 20000);
        QVERIFY(settle());

        reportStalePosition();
        QVERIFY(settle());
        QCOMPARE(m_hub->promptPanel()->pos(), QPoint(0, 0));
        QCOMPARE(panelOnServer().topLeft(), moved);

        // Grown as the first piece of an answer grows it, then small again as a new prompt makes it.
        for (const double height : {650.0, 120.0}) {
            postResize(height);
            QVERIFY(settle());
            QCOMPARE(panelOnServer().height(), qRound(height));
            QCOMPARE(panelOnServer().topLeft(), moved);
        }
    }
};

QTEST_MAIN(TestPromptPanelPlacement)
#include "tst_PromptPanelPlacement.moc"
