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
#include "platform/linux/x11/X11WindowProperties.h"
#include "support/Deadline.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PixelChecks.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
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

const QColor typedColor = QColor::fromRgb(0, 0, 0);

// An editor's window whose one line of typed text ends at the caret.
class TypedLine : public QWidget
{
public:
    TypedLine(const QRect& caretLine)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , m_caretLine(caretLine)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), backdropColor);
        QFont font = painter.font();
        font.setPixelSize(m_caretLine.height() * 2 / 3);
        painter.setFont(font);
        painter.setPen(typedColor);
        const QRect line = m_caretLine.translated(-pos());
        painter.drawText(
            line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("The text typed so far ").repeated(20));
    }

private:
    const QRect m_caretLine;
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
        QCOMPARE(panel.pos(), QPoint(120, 150));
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
        const int lineHeight = overlay.view->fontMetrics().height();
        QVERIFY(panel.height() >= 8 * lineHeight);
        verifyScreen(area, drawnOnScreen(panel), QStringLiteral("see-through-longer"));

        QVERIFY(overlay.suggest(*m_server, QStringLiteral("short")));
        QVERIFY(settled());
        QVERIFY(panel.height() < 2 * lineHeight);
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

    void suggestionKeepsClearOfTheTypedText_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("fromRight");
        QTest::addColumn<bool>("onLastLine");
        QTest::addColumn<QString>("suggestion");
        const QString sentence = QStringLiteral("and then the rest of the sentence the provider thought of");
        QTest::newRow("right edge") << QStringLiteral("right-edge") << 30 << false << sentence;
        QTest::newRow("bottom-right corner") << QStringLiteral("bottom-right") << 30 << true << sentence;
        QTest::newRow("narrow room right of the caret") << QStringLiteral("narrow-room") << 250 << false
                                                        << QString(sentence + QLatin1Char(' ')).repeated(3).trimmed();
    }

    // An editor's line typed up to a caret near the right edge of the screen; the suggestion shown there
    // as the hub shows it. The X server's window and the root window's pixels: the overlay is wholly on
    // the screen, nowhere on the caret's line left of the caret, every typed pixel still on screen, and the
    // suggestion drawn.
    void suggestionKeepsClearOfTheTypedText()
    {
        QFETCH(QString, where);
        QFETCH(int, fromRight);
        QFETCH(bool, onLastLine);
        QFETCH(QString, suggestion);
        m_backdrop->hide();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int lineHeight = 24;
        const QPoint caret(screen.right() + 1 - fromRight,
                           onLastLine ? screen.bottom() + 1 - lineHeight : screen.top() + screen.height() / 2);
        const QRect typed(screen.left(), caret.y(), caret.x() - screen.left(), lineHeight);
        TypedLine editor(typed);
        const QRect around(screen.right() + 1 - 900, caret.y() - 200, 900, 200 + lineHeight + 200);
        editor.setGeometry(around.intersected(screen));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, Deadline::desktopStepMs));
        QVERIFY(settled());
        const QRect shot = around.intersected(screen);
        const QImage before = screenArea(shot);
        QVERIFY(!before.isNull());
        const QRect typedInShot = typed.intersected(shot).translated(-shot.topLeft());
        QVERIFY2(PixelChecks::countNear(before, typedInShot, typedColor) > 100, "the typed text is on the screen");

        AutocompleteOverlay overlay;
        QVERIFY(overlay.suggest(*m_server, suggestion));
        overlay.controller.showPanel(false, AutocompleteWindowController::identifier(), caret, lineHeight);
        QVERIFY(QTest::qWaitForWindowExposed(&overlay.panel, Deadline::desktopStepMs));
        QVERIFY(settled());
        const QImage after = PixelChecks::saved(screenArea(shot), QStringLiteral("clear-of-typed-text-") + where);
        QVERIFY(!after.isNull());

        const std::optional<QRect> shown =
            X11WindowProperties::ofGuiConnection()->frame(quint32(overlay.panel.winId()));
        QVERIFY(shown);
        const QByteArray geometry = QStringLiteral("%1,%2 %3x%4 for the caret at %5,%6 on %7,%8 %9x%10")
                                        .arg(shown->x())
                                        .arg(shown->y())
                                        .arg(shown->width())
                                        .arg(shown->height())
                                        .arg(caret.x())
                                        .arg(caret.y())
                                        .arg(screen.x())
                                        .arg(screen.y())
                                        .arg(screen.width())
                                        .arg(screen.height())
                                        .toUtf8();
        QVERIFY2(screen.contains(*shown), geometry.constData());
        QVERIFY2(!shown->intersects(typed), geometry.constData());
        // On the caret's line right of the caret, or just below or above that line.
        const bool atCaret = shown->top() == caret.y() && shown->left() >= caret.x();
        const bool nextToLine = shown->top() == typed.bottom() + 1 || shown->bottom() + 1 == typed.top();
        QVERIFY2(atCaret || nextToLine, geometry.constData());
        // As wide as the text, which wraps at 600.
        const int textWidth = overlay.view->fontMetrics().horizontalAdvance(suggestion) + 2 * 3;
        QVERIFY2(shown->width() <= qMin(textWidth, AutocompleteView::kMaximumWidth) + 1, geometry.constData());
        QCOMPARE(overlay.view->drawnText(), suggestion);

        int changed = 0;
        for (int y = typedInShot.top(); y <= typedInShot.bottom(); ++y) {
            for (int x = typedInShot.left(); x <= typedInShot.right(); ++x)
                changed += before.pixel(x, y) == after.pixel(x, y) ? 0 : 1;
        }
        QVERIFY2(changed == 0, qPrintable(QStringLiteral("%1 pixels of the typed line changed").arg(changed)));
        const QRect shownInShot = shown->intersected(shot).translated(-shot.topLeft());
        QVERIFY2(PixelChecks::countNear(after, shownInShot, overlay.view->textForegroundColor(), 30) > 50,
                 "the suggestion is drawn");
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
