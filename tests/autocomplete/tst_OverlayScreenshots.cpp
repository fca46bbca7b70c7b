// The shortcut reminder and the autocomplete overlay on a real X server, each grabbed as the server shows
// it and saved as a PNG file in the build tree (tests/autocomplete/screenshots/). The checks look at the
// drawn text.

#include "AutocompleteOverlay.h"
#include "FixtureHttpServer.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderView.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "support/Deadline.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PixelChecks.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"

#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

namespace {

// The box around the pixels of the text colour (within a tolerance for anti-aliasing).
QRect inkBox(const QImage& image, const QColor& text)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - text.red()) + qAbs(pixel.green() - text.green()) + qAbs(pixel.blue() - text.blue())
                < 90)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestOverlayScreenshots : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OpenAIStandIn> m_server;

    // Shown at the caret, as the hub shows an overlay there; grabbed from the server.
    static QImage shoot(NonActivatingFloatingPanel* panel, const QPoint& caret, const QString& name)
    {
        panel->placeAt(caret);
        panel->orderFront();
        return grab(panel, name);
    }

    // The panel as the server shows it, saved.
    static QImage grab(NonActivatingFloatingPanel* panel, const QString& name)
    {
        if (!QTest::qWaitForWindowExposed(panel, Deadline::desktopStepMs) || !Barrier::xRoundTrip()
            || !Barrier::drainEventLoop())
            return {};
        panel->repaint();
        if (!Barrier::xRoundTrip())
            return {};
        QImage image = panel->screen()->grabWindow(panel->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        return PixelChecks::saved(image, name);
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
    }
    void cleanup()
    {
        m_server.reset();
        m_desktop.reset();
    }

    void reminderShowsItsWholeLine()
    {
        ShortcutReminderWindowController controller;
        const QImage image = shoot(controller.window(), QPoint(200, 200), QStringLiteral("shortcut-reminder"));
        QVERIFY(!image.isNull());
        const ShortcutReminderView* view = controller.view();
        QCOMPARE(view->content(), QStringLiteral("Ctrl+Alt+Return to generate"));
        QCOMPARE(image.height(), 22);
        // One line, as wide as the text, with the padding free on both sides.
        const QRect ink = inkBox(image, view->textForegroundColor());
        const int textWidth = view->fontMetrics().horizontalAdvance(view->content());
        QVERIFY2(ink.width() >= textWidth - 6,
                 qPrintable(QStringLiteral("%1 of %2 px drawn").arg(ink.width()).arg(textWidth)));
        QVERIFY(ink.height() <= view->fontMetrics().height());
        QVERIFY2(
            ink.left() >= 2 && ink.right() <= image.width() - 3,
            qPrintable(QStringLiteral("text from %1 to %2 in %3").arg(ink.left()).arg(ink.right()).arg(image.width())));
    }

    void overlayGrowsWithTheSuggestion()
    {
        AutocompleteOverlay overlay;
        AutocompleteViewModel& vm = overlay.vm;
        NonActivatingFloatingPanel& panel = overlay.panel;
        AutocompleteView* view = overlay.view;
        QStringList lines;
        for (int i = 1; i <= 10; ++i)
            lines.append(QStringLiteral("Line %1 of the suggestion").arg(i));
        QVERIFY(overlay.suggest(*m_server, lines.join(u'\n')));

        const QImage image = shoot(&panel, QPoint(100, 100), QStringLiteral("autocomplete-ten-lines"));
        QVERIFY(!image.isNull());
        const int lineHeight = view->fontMetrics().lineSpacing();
        QVERIFY2(image.height() >= 10 * lineHeight, qPrintable(QString::number(image.height())));
        // As wide as its longest line.
        const int longest =
            view->fontMetrics().horizontalAdvance(lines.last()) + 2 * AutocompleteView::kHorizontalPadding;
        QVERIFY2(qAbs(image.width() - longest) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(image.width()).arg(longest)));
        // The tenth line is drawn, below where the least height would have cut it.
        const QRect ink = inkBox(image, view->textForegroundColor());
        QVERIFY2(ink.bottom() > 9 * lineHeight, qPrintable(QString::number(ink.bottom())));
        QVERIFY(ink.bottom() < image.height());
    }

    void overlayStaysOnTheScreen_data()
    {
        QTest::addColumn<int>("lines");
        // The caret this far above the bottom of the screen.
        QTest::addColumn<int>("caretFromBottom");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("whole");
        QTest::newRow("room below") << 20 << 900 << false << true;
        QTest::newRow("near the bottom: above the caret") << 20 << 160 << true << true;
        QTest::newRow("taller than either room, more above: cut") << 90 << 160 << true << false;
        QTest::newRow("taller than either room, more below: cut") << 90 << 900 << false << false;
    }

    // Shown as the hub shows it, through the accessibility interface's window position, and read back
    // from the X server: wholly on the screen, clear of the caret's line, all of the suggestion drawn or
    // the lines that fit with an ellipsis at the end.
    void overlayStaysOnTheScreen()
    {
        QFETCH(int, lines);
        QFETCH(int, caretFromBottom);
        QFETCH(bool, above);
        QFETCH(bool, whole);
        PlatformServices services = Platform::services();
        services.accessibility = std::make_shared<AtspiAccessibility>();
        Platform::install(services);
        const auto restore = qScopeGuard([this] { m_desktop->install(); });
        AutocompleteOverlay overlay;
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text.append(QStringLiteral("Line %1 of the suggestion").arg(i));
        QVERIFY(overlay.suggest(*m_server, text.join(u'\n')));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint caret(100, screen.bottom() + 1 - caretFromBottom);

        overlay.controller.showPanel(false, AutocompleteWindowController::identifier(), caret);
        const QImage image =
            grab(&overlay.panel,
                 QStringLiteral("autocomplete-%1-lines-%2-above-the-bottom").arg(lines).arg(caretFromBottom));
        QVERIFY(!image.isNull());
        const std::optional<QRect> shown =
            X11WindowProperties::ofGuiConnection()->frame(quint32(overlay.panel.winId()));
        QVERIFY(shown);
        const QByteArray where = QStringLiteral("%1,%2 %3x%4 for the caret at %5,%6")
                                     .arg(shown->x())
                                     .arg(shown->y())
                                     .arg(shown->width())
                                     .arg(shown->height())
                                     .arg(caret.x())
                                     .arg(caret.y())
                                     .toUtf8();
        QVERIFY2(screen.contains(*shown), where.constData());
        QVERIFY2(shown->left() == caret.x(), where.constData());
        QVERIFY2(above ? shown->bottom() + 1 == caret.y() : shown->top() == caret.y(), where.constData());

        const QColor ink = overlay.view->textForegroundColor();
        const int lineSpacing = overlay.view->fontMetrics().lineSpacing();
        const QString drawn = overlay.view->drawnText();
        if (whole) {
            QCOMPARE(drawn, text.join(u'\n'));
            QVERIFY2(inkBox(image, ink).bottom() > (lines - 1) * lineSpacing,
                     qPrintable(QString::number(inkBox(image, ink).bottom())));
        } else {
            // The room filled with the first lines, the last ending in an ellipsis.
            const QStringList drawnLines = drawn.split(u'\n');
            QVERIFY2(drawnLines.size() > 10 && drawnLines.size() < lines, qPrintable(drawn));
            QCOMPARE(drawnLines.mid(0, drawnLines.size() - 1), text.mid(0, drawnLines.size() - 1));
            QVERIFY2(drawnLines.last().endsWith(QChar(0x2026)), qPrintable(drawnLines.last()));
            QVERIFY2(inkBox(image, ink).bottom() > image.height() - 2 * lineSpacing,
                     qPrintable(QStringLiteral("%1 of %2").arg(inkBox(image, ink).bottom()).arg(image.height())));
        }

        // Moved up again: the whole text has room below the caret, unless it is taller than the screen.
        overlay.controller.showPanel(false, AutocompleteWindowController::identifier(), QPoint(100, 40));
        const auto serverTopLeft = [&overlay] {
            return X11WindowProperties::ofGuiConnection()
                ->frame(quint32(overlay.panel.winId()))
                .value_or(QRect())
                .topLeft();
        };
        QTRY_COMPARE_WITH_TIMEOUT(serverTopLeft(), QPoint(100, 40), Deadline::desktopStepMs);
        QCOMPARE(overlay.view->drawnText() == text.join(u'\n'), whole);
    }
};

QTEST_MAIN(TestOverlayScreenshots)
#include "tst_OverlayScreenshots.moc"
