// The prompt panel on a real X server, in three states, saved as PNG files in the build tree
// (tests/prompt/views/screenshots/). The checks look at the pixels that carry meaning.
#include "PromptViewFixture.h"
#include "prompt/views/FloatingPanel.h"
#include "prompt/views/MarkdownRenderer.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/QuickActionListView.h"
#include "prompt/views/TextOutputFormat.h"
#include "support/Deadline.h"
#include "support/EventLoopDrain.h"
#include "support/PixelChecks.h"
#include "support/XRoundTrip.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTextFrame>
#include <QtTest>

using Level = QuickActionMenuHiearchyLevel;

namespace {

// The panel's colours are exact: a tighter default than the other screenshot tests'.
int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 12)
{
    return PixelChecks::countNear(image, area, color, tolerance);
}

struct Panel
{
    PromptViewFixture fixture;
    std::unique_ptr<FloatingPanel> panel;

    Panel()
    {
        // The view moves from the fixture's window into the panel, as the hub hosts it.
        panel = std::make_unique<FloatingPanel>(fixture.view, QRect(80, 60, 700, 650), [] {});
    }

    QImage shoot(const QString& name)
    {
        panel->show();
        panel->raise();
        panel->activateWindow();
        if (!QTest::qWaitForWindowExposed(panel.get(), Deadline::desktopStepMs) || !Barrier::drainEventLoop())
            return {};
        // Laid out; painted now and handed to the X server; the server past it: then the panel is grabbed.
        panel->repaint();
        if (!Barrier::xRoundTrip())
            return {};
        QImage image = panel->screen()->grabWindow(panel->winId()).toImage();
        image = image.convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        return PixelChecks::saved(image, name);
    }

    QRect rectOf(QWidget* widget) const { return QRect(widget->mapTo(panel.get(), QPoint(0, 0)), widget->size()); }
};

// Pixels of the area that stand out from the colour at its left edge's middle: drawn text and symbols.
int inkIn(const QImage& image, const QRect& area)
{
    const QColor background = image.pixelColor(area.left(), area.center().y());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.lightness() - background.lightness()) > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestPromptPanelScreenshot : public QObject
{
    Q_OBJECT

    // The list shown as the panel is shot: 200 high with four whole rows in view, the selected one among
    // them; each row either wholly in view or wholly out of it; the rows in view drawn.
    static void checkWholeRows(Panel& p, const QString& name, int selected)
    {
        const QImage image = p.shoot(name);
        QVERIFY(!image.isNull());
        QuickActionListView* list = p.fixture.view->menuField();
        QVERIFY(list->isVisible());
        QCOMPARE(list->height(), PromptView::kListMaximumHeight);
        const QRect viewport = p.rectOf(list->viewport());
        QVERIFY(p.rectOf(list).contains(viewport));
        QList<int> inView;
        for (int i = 0; i < p.fixture.view->rows().size(); ++i) {
            QWidget* slot = p.fixture.row(i)->parentWidget();
            const QRect rect = p.rectOf(slot).intersected(p.rectOf(list->widget()));
            if (viewport.contains(rect)) {
                inView.append(i);
                QVERIFY2(inkIn(image, rect.adjusted(12, 4, -12, -3)) > 40, qPrintable(QString::number(i)));
            } else {
                QVERIFY2(!viewport.intersects(rect), qPrintable(QStringLiteral("row %1 is cut").arg(i)));
            }
        }
        QCOMPARE(inView.size(), 4);
        QVERIFY(inView.contains(selected));
        const QRect selectedRow = p.rectOf(p.fixture.row(selected));
        QVERIFY(countNear(image, selectedRow.adjusted(4, 8, -selectedRow.width() / 2, -8), SystemColors::appColor())
                > selectedRow.width() / 4 * 10);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
    }

    void selectionWithTheMenu()
    {
        Panel p;
        PromptViewModel& vm = p.fixture.vm;
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        vm.setClipbordText(QStringLiteral("a copied line"));
        vm.setPromptContext(QStringLiteral("Their going to the libary tomorow, weather or not it rains."));
        vm.setPromptContextMode(PromptViewModel::ContextMode::selectedText);
        vm.setViewMode(PromptViewModel::ViewMode::full);
        p.fixture.showLevel(Level::askAIWithTextActions);
        vm.setSelectedItemId(vm.items().at(1).id);

        const QImage image = p.shoot(QStringLiteral("selection-menu"));
        QVERIFY(!image.isNull());
        QuickActionItemRow* selected = p.fixture.row(1);
        const QRect row = p.rectOf(selected);
        // The selected row is filled with the accent colour; the one above it is not.
        const QColor accent = SystemColors::appColor();
        QVERIFY2(countNear(image, row.adjusted(4, 8, -row.width() / 2, -8), accent) > row.width() / 4 * 10,
                 qPrintable(image.pixelColor(row.left() + 10, row.center().y()).name()));
        QCOMPARE(countNear(image, p.rectOf(p.fixture.row(0)).adjusted(4, 8, -4, -8), accent), 0);
        // On the text actions the state icon is the gray back arrow.
        QVERIFY(p.fixture.view->backButton()->isVisible());
        QVERIFY(countNear(image, p.rectOf(p.fixture.view->backButton()), SystemColors::color(SystemColor::gray), 30)
                > 5);
    }

    // Return on the highlighted "Ask AI" row with nothing typed opens the quick actions; the list keeps
    // four whole rows in view there, for the answer that follows, and after the panel was closed and shown.
    void askAIKeepsTheWholeList()
    {
        Panel p;
        PromptViewModel& vm = p.fixture.vm;
        vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        vm.setPromptContext(QStringLiteral("Their going to the libary tomorow, weather or not it rains."));
        vm.setPromptContextMode(PromptViewModel::ContextMode::selectedText);
        vm.setViewMode(PromptViewModel::ViewMode::full);
        p.fixture.showLevel(Level::askAIWithTextActions);
        vm.setFocusedField(FocusedField::menuField);
        QVERIFY(!p.shoot(QStringLiteral("ask-ai-before")).isNull());
        QVERIFY(vm.prompt().isEmpty());
        QCOMPARE(p.fixture.row(0)->item().title, QStringLiteral("Ask AI"));

        QTest::keyClick(p.fixture.view->menuField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(vm.activeMenuHierarchyLevel(), std::optional(Level::askAI), Deadline::desktopStepMs);
        checkWholeRows(p, QStringLiteral("ask-ai-list"), 0);

        // An answer arrives: its actions, "Insert in" and "Copy to clipboard" among them, all in view.
        vm.setPromptContext(QStringLiteral("They're going to the library tomorrow, whether or not it rains."));
        vm.setPromptContextMode(PromptViewModel::ContextMode::aiAnswer);
        vm.setActiveMenuHierarchyLevel(Level::main);
        checkWholeRows(p, QStringLiteral("ask-ai-answer"), 0);

        p.panel->close();
        QVERIFY(Barrier::drainEventLoop());
        vm.setActiveMenuHierarchyLevel(Level::askAIWithTextActions);
        vm.setSelectedItemId(vm.items().at(6).id);
        checkWholeRows(p, QStringLiteral("ask-ai-reopened"), 6);
    }

    void streamedAnswerWithCode()
    {
        Panel p;
        PromptViewModel& vm = p.fixture.vm;
        vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        vm.setViewMode(PromptViewModel::ViewMode::full);
        vm.setPrompt(QStringLiteral("Write a loop"));
        p.fixture.showLevel(Level::main);
        const QString answer =
            QStringLiteral("Here is a **loop** that sums `values`:\n\n```cpp\nint total = 0;\nfor (int v : values) {\n"
                           "    total += v; // add\n}\nreturn total;\n```\n\nIt returns the *sum*.");
        vm.setSendViewState(ViewState::loading());
        for (qsizetype end = 7; end < answer.size(); end += 7)
            vm.setPromptContext(answer.left(end));
        vm.setPromptContext(answer);
        vm.setSendViewState(std::nullopt);

        const QImage image = p.shoot(QStringLiteral("streamed-answer"));
        QVERIFY(!image.isNull());
        MarkdownView* markdown = p.fixture.view->markdownView();
        const QList<QTextFrame*> frames = MarkdownRenderer::codeBlockFrames(markdown->document());
        QCOMPARE(frames.size(), 1);
        const QRect block = markdown->document()
                                ->documentLayout()
                                ->frameBoundingRect(frames.first())
                                .toRect()
                                .translated(p.rectOf(markdown->textView()->viewport()).topLeft());
        // Keywords of the code are drawn in the theme's keyword colour, inside the block.
        const ColorScheme scheme = SystemColors::currentColorScheme();
        const QColor keyword =
            (scheme == ColorScheme::dark ? TextOutputFormat::Theme::dark() : TextOutputFormat::Theme::light())
                .tokenColors.value(QStringLiteral("keyword"));
        QVERIFY(countNear(image, block, keyword, 40) > 10);
        QCOMPARE(countNear(image, QRect(0, 0, image.width(), block.top() - 2), keyword, 20), 0);
        // The finished answer: the green checkmark.
        QVERIFY(countNear(image, p.rectOf(p.fixture.view->stateIcon()), SystemColors::color(SystemColor::green), 40)
                > 5);
    }

    void failureBadge()
    {
        Panel p;
        PromptViewModel& vm = p.fixture.vm;
        vm.setFrontmostApplication(QStringLiteral("TextEdit"));
        vm.setPrompt(QStringLiteral("Explain this"));
        vm.setActiveMenuHierarchyLevel(Level::initial);
        vm.setSendViewState(ViewState::error());
        vm.setActionIndicator(PromptViewModel::ActionIndicator::error(ServiceError::missingAPIKey()));
        p.panel->resize(700, 188);

        const QImage image = p.shoot(QStringLiteral("failure-badge"));
        QVERIFY(!image.isNull());
        const QRect badge = p.rectOf(p.fixture.view->statusBadge());
        QVERIFY(p.fixture.view->statusBadge()->isVisible());
        QVERIFY(countNear(image, badge, SystemColors::color(SystemColor::systemRed), 40) > 30);
        QCOMPARE(countNear(image,
                           QRect(0, badge.bottom() + 20, image.width(), 60),
                           SystemColors::color(SystemColor::systemRed),
                           20),
                 0);
    }
};

QTEST_MAIN(TestPromptPanelScreenshot)
#include "tst_PromptPanelScreenshot.moc"
