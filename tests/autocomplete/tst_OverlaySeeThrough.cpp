// The overlays over another window on an X server without a compositing manager: the screen, read back
// from the root window, shows the overlay's drawn part and the window below everywhere else, while the
// overlay is first shown, moved, given a longer and a shorter text, and left without a text. Each
// screen is saved as a PNG file in the build tree (tests/autocomplete/screenshots/).

#include "AutocompleteOverlay.h"
#include "FixtureHttpServer.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderView.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "support/Deadline.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PixelChecks.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace {

const QColor backdropColor = QColor::fromRgb(40, 170, 90);

// A plain window of one colour that repaints whatever the server asks it to.
class Backdrop : public QWidget
{
public:
    Backdrop()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QPainter(this).fillRect(event->rect(), backdropColor);
    }
};

// What the X server shows in the area, read from the root window on Qt's own connection: behind every
// image Qt has put on the screen before. Not xwd: with windows of their own colormap (every Qt window)
// it reads each top-level's whole rectangle from that window, shape or not, and shows black outside it.
QImage screenArea(const QRect& area)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection,
                                                        XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        screen->root,
                                                        qint16(area.x()),
                                                        qint16(area.y()),
                                                        quint16(area.width()),
                                                        quint16(area.height()),
                                                        ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&::free)> reply(
        xcb_get_image_reply(connection, cookie, nullptr), &::free);
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return {};
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), QImage::Format_RGB32).copy();
}

} // namespace

class TestOverlaySeeThrough : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OpenAIStandIn> m_server;
    std::unique_ptr<Backdrop> m_backdrop;

    // Once every Expose the server sent has been answered with a paint and that paint is on the screen.
    static bool settled() { return Barrier::xRoundTrip() && Barrier::drainEventLoop() && Barrier::xRoundTrip(); }

    // Shown at the caret, as the hub shows an overlay there.
    static bool showAt(NonActivatingFloatingPanel& panel, const QPoint& caret)
    {
        panel.placeAt(caret);
        panel.orderFront();
        return QTest::qWaitForWindowExposed(&panel, Deadline::desktopStepMs) && settled();
    }

    // The screen around the area, saved; every pixel outside `drawn` (global) must be the backdrop's, and
    // the drawn part must be the overlay's.
    static void verifyScreen(const QRect& around, const QRegion& drawn, const QString& name)
    {
        const QImage image = PixelChecks::saved(screenArea(around), name);
        QVERIFY2(!image.isNull(), "the root window's pixels are readable");
        int foreign = 0;
        QPoint firstForeign;
        int backdropInside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint global = around.topLeft() + QPoint(x, y);
                const bool isBackdrop = PixelChecks::near(image.pixelColor(x, y), backdropColor, 2);
                if (drawn.contains(global)) {
                    backdropInside += isBackdrop ? 1 : 0;
                } else if (!isBackdrop) {
                    if (foreign++ == 0)
                        firstForeign = global;
                }
            }
        }
        QVERIFY2(foreign == 0,
                 qPrintable(QStringLiteral("%1 pixels outside the drawn part are not the window below, first at "
                                           "%2,%3 (%4)")
                                .arg(foreign)
                                .arg(firstForeign.x())
                                .arg(firstForeign.y())
                                .arg(image.pixelColor(firstForeign - around.topLeft()).name())));
        QVERIFY2(backdropInside == 0,
                 qPrintable(QStringLiteral("%1 pixels of the drawn part show the window below").arg(backdropInside)));
    }

    static QRegion drawnOnScreen(const NonActivatingFloatingPanel& panel)
    {
        return panel.shownRegion().translated(panel.geometry().topLeft());
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
    }
    void init()
    {
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_server = std::make_unique<OpenAIStandIn>();
        QVERIFY(m_server->start(QStringLiteral("gpt-4o-mini")));
        m_backdrop = std::make_unique<Backdrop>();
        m_backdrop->setGeometry(QRect(0, 0, 1000, 700));
        m_backdrop->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get(), Deadline::desktopStepMs));
        QVERIFY(settled());
        QVERIFY(m_backdrop->paints > 0);
    }
    void cleanup()
    {
        m_backdrop.reset();
        m_server.reset();
        m_desktop.reset();
    }

    void autocompleteShowsOnlyItsSuggestion()
    {
        AutocompleteOverlay overlay;
        NonActivatingFloatingPanel& panel = overlay.panel;
        QVERIFY(!panel.isTranslucent());
        const QRect area(0, 0, 1000, 700);

        // At the caret before the suggestion is there, as a typed key shows it.
        QVERIFY(showAt(panel, QPoint(120, 150)));
        QCOMPARE(panel.geometry(), QRect(120, 150, AutocompleteView::kMinimumWidth, AutocompleteView::kMinimumHeight));
        verifyScreen(area, QRegion(), QStringLiteral("see-through-before-the-suggestion"));

        QVERIFY(overlay.suggest(*m_server, QStringLiteral("a suggestion at the caret")));
        QVERIFY(settled());
        QVERIFY(!panel.shownRegion().isEmpty());
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-first-suggestion"));

        QVERIFY(showAt(panel, QPoint(300, 420)));
        QCOMPARE(panel.pos(), QPoint(300, 420));
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-moved"));

        QStringList lines;
        for (int i = 1; i <= 8; ++i)
            lines.append(QStringLiteral("Line %1 of a longer suggestion").arg(i));
        QVERIFY(overlay.suggest(*m_server, lines.join(u'\n')));
        QVERIFY(settled());
        QVERIFY(panel.height() > AutocompleteView::kMinimumHeight);
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-longer"));

        QVERIFY(overlay.suggest(*m_server, QStringLiteral("short")));
        QVERIFY(settled());
        QCOMPARE(panel.height(), AutocompleteView::kMinimumHeight);
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-shorter"));

        overlay.vm.cancelAutoComplete();
        QVERIFY(settled());
        QVERIFY(panel.isVisible());
        QVERIFY(panel.shownRegion().isEmpty());
        verifyScreen(area, QRegion(), QStringLiteral("see-through-cleared"));

        // Hidden by a key, given the next suggestion meanwhile, shown again at the next caret.
        panel.orderOut();
        QVERIFY(overlay.suggest(*m_server, QStringLiteral("the next suggestion")));
        QVERIFY(showAt(panel, QPoint(40, 560)));
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-shown-again"));
    }

    void reminderShowsOnlyItsLine()
    {
        ShortcutReminderWindowController controller;
        NonActivatingFloatingPanel* panel = controller.window();
        QVERIFY(showAt(*panel, QPoint(200, 260)));
        QVERIFY(!panel->shownRegion().isEmpty());
        verifyScreen(QRect(0, 0, 1000, 700), drawnOnScreen(*panel), QStringLiteral("see-through-reminder"));
    }
};

QTEST_MAIN(TestOverlaySeeThrough)
#include "tst_OverlaySeeThrough.moc"
