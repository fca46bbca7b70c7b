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
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"
#include "support/PixelChecks.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"

#include <QDir>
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

    // Shown at the point, as the hub shows an overlay at the caret; grabbed from the server.
    static QImage shoot(NonActivatingFloatingPanel* panel, const QPoint& at, const QString& name)
    {
        panel->orderFront();
        panel->windowHandle()->setFramePosition(at);
        if (!QTest::qWaitForWindowExposed(panel) || !Barrier::xRoundTrip() || !Barrier::drainEventLoop())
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
        QCOMPARE(image.width(), AutocompleteView::kMinimumWidth);
        // The tenth line is drawn, below where the least height would have cut it.
        const QRect ink = inkBox(image, view->textForegroundColor());
        QVERIFY2(ink.bottom() > 9 * lineHeight, qPrintable(QString::number(ink.bottom())));
        QVERIFY(ink.bottom() < image.height());
    }

    void overlayStopsAtTheBottomOfTheScreen()
    {
        AutocompleteOverlay overlay;
        AutocompleteViewModel& vm = overlay.vm;
        NonActivatingFloatingPanel& panel = overlay.panel;
        QStringList lines;
        for (int i = 1; i <= 40; ++i)
            lines.append(QStringLiteral("Line %1").arg(i));
        QVERIFY(overlay.suggest(*m_server, lines.join(u'\n')));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        const QPoint caret(100, screen.bottom() + 1 - 160);
        QVERIFY(!shoot(&panel, caret, QStringLiteral("autocomplete-at-the-bottom")).isNull());
        QCOMPARE(panel.geometry().top(), caret.y());
        QCOMPARE(panel.geometry().bottom(), screen.bottom());
        // Moved up again, it has room for the whole text.
        QVERIFY(!shoot(&panel, QPoint(100, 40), QStringLiteral("autocomplete-at-the-top")).isNull());
        QVERIFY(panel.height() > 160);
    }
};

QTEST_MAIN(TestOverlayScreenshots)
#include "tst_OverlayScreenshots.moc"
