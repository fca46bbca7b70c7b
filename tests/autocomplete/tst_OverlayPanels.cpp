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
        QVERIFY(panel.width() >= AutocompleteView::kMinimumWidth);
        QVERIFY(panel.height() >= AutocompleteView::kMinimumHeight);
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

        // A suggestion not on screen, then on screen, then hidden.
        suggest(5);
        QTRY_COMPARE(vm.autocompleteResponse(), QStringLiteral("lo"));
        QVERIFY(!tabTaken());
        panel.orderFront();
        QVERIFY(tabTaken());
        panel.orderOut();
        QVERIFY(!tabTaken());
        panel.orderFront();
        QVERIFY(tabTaken());

        // The placeholder of the next request is no suggestion; its answer is.
        suggest(100);
        QCOMPARE(vm.sendViewState(), std::optional(ViewState::loading()));
        QVERIFY(!tabTaken());
        QTRY_VERIFY(tabTaken());

        // Dismissed.
        vm.cancelAutoComplete();
        QVERIFY(!tabTaken());
        QVERIFY(!vm.autocompleteTask());
    }

    void placementKeepsTheOverlayOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("caret");
        QTest::addColumn<int>("wantedHeight");
        QTest::addColumn<QRect>("placed");
        // A screen of 1000 by 800 below a bar 40 high, the overlay 600 wide and at least 100 high.
        QTest::newRow("room below") << QPoint(100, 300) << 400 << QRect(100, 300, 600, 400);
        QTest::newRow("exactly the room below") << QPoint(100, 440) << 400 << QRect(100, 440, 600, 400);
        QTest::newRow("one pixel short below: above the caret") << QPoint(100, 441) << 400 << QRect(100, 41, 600, 400);
        QTest::newRow("no room on either side, more above: cut above")
            << QPoint(100, 700) << 900 << QRect(100, 40, 600, 660);
        QTest::newRow("no room on either side, more below: cut below")
            << QPoint(100, 300) << 900 << QRect(100, 300, 600, 540);
        QTest::newRow("the same room both sides: cut below") << QPoint(100, 440) << 900 << QRect(100, 440, 600, 400);
        QTest::newRow("near the right edge: moved left") << QPoint(900, 300) << 100 << QRect(400, 300, 600, 100);
        QTest::newRow("left of the screen: moved right") << QPoint(-50, 300) << 100 << QRect(0, 300, 600, 100);
        QTest::newRow("at the very bottom: above") << QPoint(100, 840) << 100 << QRect(100, 740, 600, 100);
    }

    void placementKeepsTheOverlayOnTheScreen()
    {
        QFETCH(QPoint, caret);
        QFETCH(int, wantedHeight);
        QFETCH(QRect, placed);
        const QRect screen(0, 40, 1000, 800);
        QCOMPARE(OverlayPlacement::at(caret, QSize(600, wantedHeight), 100, screen), placed);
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
        QVERIFY(panel.height() > AutocompleteView::kMinimumHeight);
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
