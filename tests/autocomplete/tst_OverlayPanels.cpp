// The two overlay panels and their contents on the offscreen platform: identifiers, window flags, the
// autocomplete text and the shortcut reminder's text.

#include "FixtureHttpServer.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/OverlayPlacement.h"
#include "autocomplete/views/ShortcutReminderView.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "settings/Defaults.h"
#include "signals/GlobalHotkeys.h"
#include "signals/NotificationCenter.h"
#include "support/MemoryDesktop.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestOverlayPanels : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;

private Q_SLOTS:
    void init() { m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor); }
    void cleanup() { m_desktop.reset(); }

    void accessibilityIdentifier()
    {
        QCOMPARE(NonActivatingFloatingPanel::accessibilityIdentifier(QStringLiteral("autocomplete")),
                 QStringLiteral("TavolinAI.autocomplete.panelwindow.axidentifier"));
        const NonActivatingFloatingPanel panel(QStringLiteral("shortcut-reminder"), QRect(0, 0, 60, 25));
        QCOMPARE(panel.objectName(), QStringLiteral("TavolinAI.shortcut-reminder.panelwindow.axidentifier"));
    }

    void neverTakesTheKeyboardNorClicks()
    {
        NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        QVERIFY(!panel.canBecomeKeyWindow());
        const Qt::WindowFlags flags = panel.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
        QVERIFY(flags.testFlag(Qt::X11BypassWindowManagerHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        panel.orderFront();
        QVERIFY(panel.isVisible());
        panel.orderOut();
        QVERIFY(!panel.isVisible());
        // Hidden, never closed for good: it shows again.
        panel.orderFront();
        QVERIFY(panel.isVisible());
    }

    void autocompleteViewShowsTheDefaultWhileLoading()
    {
        AIVendorService service;
        AutocompleteViewModel vm(&service);
        NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        auto* view = new AutocompleteView(&vm, QStringLiteral("..."), QColor::fromRgb(147, 147, 147));
        panel.setContentView(view);
        QCOMPARE(panel.height(), view->fontMetrics().height());
        QCOMPARE(view->shownText(), QString());
        // Nothing drawn: without a compositor nothing of the opaque panel shows.
        QVERIFY(!panel.isTranslucent());
        QVERIFY(panel.shownRegion().isEmpty());

        // No key for the provider: the request loads, then fails without a word to the user.
        MemoryDesktop::useOpenAI(QString());
        vm.requestCompletion(QStringLiteral("gpt-4o"), {});
        QCOMPARE(view->shownText(), QStringLiteral("..."));
        QVERIFY(!panel.shownRegion().isEmpty());
        QVERIFY(panel.rect().contains(panel.shownRegion().boundingRect()));
        QTRY_VERIFY(vm.sendViewState() == ViewState::error());
        QCOMPARE(view->shownText(), QString());
        QVERIFY(panel.shownRegion().isEmpty());
    }

    void tabIsTakenOnlyWhileASuggestionShows()
    {
        using OpenAIStreamChunks::content;
        using OpenAIStreamChunks::done;
        OpenAIStandIn server;
        QVERIFY(server.start(QStringLiteral("gpt-4o-mini")));
        AIVendorService service;
        AutocompleteViewModel vm(&service);
        NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        panel.setContentView(new AutocompleteView(&vm, QStringLiteral("..."), QColor::fromRgb(147, 147, 147)));
        const auto tabTaken = [this] { return m_desktop->hotkeys->grabbedKeys().contains(KeyCodes::tab); };
        const auto suggest = [&](int delayMs) {
            server.enqueue(FixtureHttpServer::Reply::stream("text/event-stream", {content("lo"), done}, delayMs));
            vm.requestCompletion(QStringLiteral("gpt-4o-mini"), {});
        };

        // A suggestion held, then drawn, then on show at its field's caret (the hub marks it so), then hidden.
        suggest(5);
        QTRY_COMPARE(vm.autocompleteResponse(), QStringLiteral("lo"));
        QVERIFY(!tabTaken());
        panel.orderFront();
        QVERIFY(!tabTaken());
        vm.setSuggestionOnShow(true);
        QVERIFY(tabTaken());
        panel.orderOut();
        QVERIFY(!tabTaken());
        panel.orderFront();
        QVERIFY(tabTaken());

        // The placeholder of the next request is no suggestion; nor is its answer until it is on show.
        suggest(100);
        QCOMPARE(vm.sendViewState(), std::optional(ViewState::loading()));
        QVERIFY(!tabTaken());
        QTRY_COMPARE(vm.sendViewState(), std::nullopt);
        QVERIFY(!tabTaken());
        vm.setSuggestionOnShow(true);
        QVERIFY(tabTaken());

        // Dismissed.
        vm.cancelAutoComplete();
        QVERIFY(!tabTaken());
        QVERIFY(!vm.autocompleteTask());
    }

    void placementKeepsClearOfTheCaretsLine_data()
    {
        QTest::addColumn<QPoint>("caret");
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<QRect>("placed");
        // A screen of 1000 by 800 below a bar 40 high, lines 20 high. The content: characters 10 px wide,
        // wrapped within the width given and at 600 at most, 20 px a line; or a strip that never wraps.
        QTest::newRow("room right of the caret: at the caret, as wide as the text")
            << QPoint(100, 300) << 30 << true << QRect(100, 300, 300, 20);
        QTest::newRow("longer than 600: wrapped at 600") << QPoint(100, 300) << 150 << true << QRect(100, 300, 600, 60);
        QTest::newRow("near the right edge: wrapped within the room")
            << QPoint(700, 300) << 90 << true << QRect(700, 300, 300, 60);
        QTest::newRow("exactly the least room to wrap in")
            << QPoint(840, 300) << 30 << true << QRect(840, 300, 160, 40);
        QTest::newRow("a short suggestion in a sliver: at the caret")
            << QPoint(960, 300) << 3 << true << QRect(960, 300, 30, 20);
        QTest::newRow("too narrow to wrap in: below the line, moved left")
            << QPoint(900, 300) << 30 << true << QRect(700, 320, 300, 20);
        QTest::newRow("bottom-right corner: above the line, moved left")
            << QPoint(950, 820) << 30 << true << QRect(700, 800, 300, 20);
        QTest::newRow("no room down at the caret nor below: above the line")
            << QPoint(100, 800) << 150 << true << QRect(100, 740, 600, 60);
        QTest::newRow("taller than any room, most at the caret: cut there")
            << QPoint(100, 100) << 60000 << true << QRect(100, 100, 600, 740);
        QTest::newRow("taller than any room, most above: cut above")
            << QPoint(950, 700) << 60000 << true << QRect(400, 40, 600, 660);
        QTest::newRow("left of the screen: from its left edge")
            << QPoint(-50, 300) << 30 << true << QRect(0, 300, 300, 20);
        QTest::newRow("a strip that does not wrap, too wide for the room: below the line")
            << QPoint(900, 300) << 20 << false << QRect(800, 320, 200, 20);
        QTest::newRow("a strip with room: at the caret") << QPoint(500, 300) << 20 << false << QRect(500, 300, 200, 20);
    }

    void placementKeepsClearOfTheCaretsLine()
    {
        QFETCH(QPoint, caret);
        QFETCH(int, characters);
        QFETCH(bool, wraps);
        QFETCH(QRect, placed);
        const QRect screen(0, 40, 1000, 800);
        const int lineHeight = 20;
        const auto sizeWithin = [&](int width) {
            if (!wraps)
                return QSize(characters * 10, lineHeight);
            const int perLine = qMax(1, qMin(width, 600) / 10);
            const int lines = (characters + perLine - 1) / perLine;
            return QSize(qMin(characters, perLine) * 10, lines * lineHeight);
        };
        const QRect at = OverlayPlacement::at(caret, lineHeight, sizeWithin, lineHeight, screen);
        QCOMPARE(at, placed);
        QVERIFY(screen.contains(at));
        QVERIFY(!at.intersects(QRect(screen.left(), caret.y(), caret.x() - screen.left(), lineHeight)));
    }

    void suggestionBeginsAtTheCaretAndKeepsClearOfItsLine_data()
    {
        QTest::addColumn<int>("fromRight");
        QTest::addColumn<int>("fromBottom");
        QTest::addColumn<int>("words");
        QTest::newRow("room to the right") << 500 << 300 << 3;
        QTest::newRow("at the right edge") << 20 << 300 << 3;
        QTest::newRow("bottom-right corner") << 20 << 16 << 3;
        QTest::newRow("narrow room, long suggestion") << 200 << 300 << 40;
    }

    // The suggestion placed at a caret of the screen: on the screen, clear of the caret's line left of the
    // caret, beginning at the caret where it has room, and no wider than its text.
    void suggestionBeginsAtTheCaretAndKeepsClearOfItsLine()
    {
        QFETCH(int, fromRight);
        QFETCH(int, fromBottom);
        QFETCH(int, words);
        OpenAIStandIn server;
        QVERIFY(server.start(QStringLiteral("gpt-4o-mini")));
        AIVendorService service;
        AutocompleteViewModel vm(&service);
        NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        auto* view = new AutocompleteView(&vm, QStringLiteral("..."), QColor::fromRgb(147, 147, 147));
        panel.setContentView(view);
        const QString text = QStringLiteral("word ").repeated(words).trimmed();
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content(text), OpenAIStreamChunks::done}, 5));
        vm.requestCompletion(QStringLiteral("gpt-4o-mini"), {});
        QTRY_COMPARE(vm.autocompleteResponse(), text);

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint caret(screen.right() + 1 - fromRight, screen.bottom() + 1 - fromBottom);
        panel.placeAt(caret);
        const QRect at = panel.geometry();
        const QByteArray where = QStringLiteral("%1,%2 %3x%4 for the caret at %5,%6")
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(at.width())
                                     .arg(at.height())
                                     .arg(caret.x())
                                     .arg(caret.y())
                                     .toUtf8();
        QVERIFY2(screen.contains(at), where.constData());
        const int lineHeight = view->fontMetrics().height();
        QVERIFY2(!at.intersects(QRect(screen.left(), caret.y(), caret.x() - screen.left(), lineHeight)),
                 where.constData());
        const int textWidth = view->fontMetrics().horizontalAdvance(text) + 2 * AutocompleteView::kHorizontalPadding;
        QVERIFY2(at.width() <= qMin(textWidth, int(AutocompleteView::kMaximumWidth)) + 1, where.constData());
        // Wrapped in the room right of the caret while that room is not a sliver.
        if (fromRight >= qMin(textWidth, OverlayPlacement::leastWrapWidth))
            QCOMPARE(at.topLeft(), caret);
        QCOMPARE(view->drawnText(), text);
    }

    // Cut to the room on the screen, the suggestion says that more follows; given room, it shows it all.
    void cutSuggestionEndsWithAnEllipsis()
    {
        OpenAIStandIn server;
        QVERIFY(server.start(QStringLiteral("gpt-4o-mini")));
        AIVendorService service;
        AutocompleteViewModel vm(&service);
        NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        auto* view = new AutocompleteView(&vm, QStringLiteral("..."), QColor::fromRgb(147, 147, 147));
        panel.setContentView(view);
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines.append(QStringLiteral("Line %1 of a suggestion too long for any screen").arg(i));
        const QString text = lines.join(u'\n');
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content(text), OpenAIStreamChunks::done}, 5));
        vm.requestCompletion(QStringLiteral("gpt-4o-mini"), {});
        QTRY_COMPARE(vm.autocompleteResponse(), text);

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        panel.placeAt(QPoint(10, screen.top() + 50));
        QVERIFY(screen.contains(panel.geometry()));
        QCOMPARE(view->height(), panel.height());
        const QString drawn = view->drawnText();
        const QStringList drawnLines = drawn.split(u'\n');
        QVERIFY2(drawnLines.size() > 2 && drawnLines.size() < lines.size(), qPrintable(drawn));
        QCOMPARE(drawnLines.mid(0, drawnLines.size() - 1), lines.mid(0, drawnLines.size() - 1));
        QVERIFY(drawnLines.last().endsWith(QChar(0x2026)));
        // All of it drawn within the view.
        QVERIFY(view->fontMetrics().boundingRect(view->rect(), Qt::TextWordWrap, drawn).height() <= view->height());

        // A line too wide for the view is wrapped, not cut: the ellipsis comes only where lines are left out.
        const QString wide = QStringLiteral("word ").repeated(300).trimmed();
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content(wide), OpenAIStreamChunks::done}, 5));
        vm.requestCompletion(QStringLiteral("gpt-4o-mini"), {});
        QTRY_COMPARE(vm.autocompleteResponse(), wide);
        QVERIFY(panel.height() > 3 * view->fontMetrics().height());
        QVERIFY(panel.width() <= AutocompleteView::kMaximumWidth);
        QCOMPARE(view->drawnText(), wide);
    }

    void translucentWithACompositor()
    {
        m_desktop->workspace->setCompositing(true);
        const NonActivatingFloatingPanel panel(QStringLiteral("autocomplete"), QRect(0, 0, 60, 25));
        QVERIFY(panel.isTranslucent());
    }

    void reminderShowsTheHotkey()
    {
        ShortcutReminderWindowController controller;
        controller.window()->orderFront();
        QCOMPARE(controller.view()->content(),
                 HotkeyName::showFloatingPromptPanelDefault().description() + QStringLiteral(" to generate"));
        // One line as wide as the text, never narrower than 145 by 22.
        const ShortcutReminderView* view = controller.view();
        QCOMPARE(view->height(), 22);
        QVERIFY(view->width() >= 145);
        QVERIFY(view->width() >= view->fontMetrics().horizontalAdvance(view->content()) + 6);
        QVERIFY(controller.window()->rect().contains(view->geometry()));
        QCOMPARE(controller.view()->textForegroundColor(), QColor::fromRgb(74, 75, 79));
    }

    void reminderWithTheHotkeyCleared()
    {
        ShortcutReminderWindowController controller;
        controller.window()->orderFront();
        controller.window()->orderOut();
        GlobalHotkeys::shared().clearBinding(HotkeyName::showFloatingPromptPanel());
        // Worked out again when it comes on screen.
        controller.window()->orderFront();
        QCOMPARE(controller.view()->content(), QStringLiteral(" to generate"));
    }
};

QTEST_MAIN(TestOverlayPanels)
#include "tst_OverlayPanels.moc"
