#include "prompt/views/FooterView.h"
#include "prompt/views/ProviderLogo.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"
#include "support/MemoryDesktop.h"
#include "support/TestEnvironment.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"

#include <QLabel>
#include <QtTest>

Q_DECLARE_METATYPE(FooterView::StartButton)

namespace {

struct Footer
{
    MemoryDesktop desktop{MemoryDesktop::Start::editor};
    QString model = QStringLiteral("gpt-4o");
    int clipboardRuns = 0;
    int blankRuns = 0;
    QWidget window;
    FooterView* view = new FooterView(
        Default<AIProvider>(DefaultsKeyPath::activeAIProvider),
        [this] { return model; },
        [this] { ++clipboardRuns; },
        [this] { ++blankRuns; },
        &window);

    Footer() { window.resize(700, 60); }
};

} // namespace

class TestFooterView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateConfig(); }

    void startButtonChoice_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("context");
        QTest::addColumn<FooterView::StartButton>("expected");
        QTest::newRow("clipboard only") << "hello"
                                        << "" << FooterView::StartButton::startWithClipboard;
        QTest::newRow("blank context counts as none") << "hello"
                                                      << " \n"
                                                      << FooterView::StartButton::startWithClipboard;
        QTest::newRow("context only") << ""
                                      << "answer" << FooterView::StartButton::startBlank;
        QTest::newRow("both") << "hello"
                              << "answer" << FooterView::StartButton::startBlank;
        QTest::newRow("blank clipboard, context") << "  \n"
                                                  << "answer" << FooterView::StartButton::startBlank;
        QTest::newRow("neither") << ""
                                 << "" << FooterView::StartButton::none;
        QTest::newRow("blank clipboard only") << " \n\t\n "
                                              << "" << FooterView::StartButton::none;
    }

    void startButtonChoice()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, context);
        QFETCH(FooterView::StartButton, expected);
        QCOMPARE(FooterView::startButtonFor(clipboard, context), expected);
        Footer f;
        f.view->rebuild({QStringLiteral("TextEdit"), {}, clipboard, context, std::nullopt});
        QCOMPARE(f.view->startWithButton()->isVisibleTo(&f.window),
                 expected == FooterView::StartButton::startWithClipboard);
        QCOMPARE(f.view->startBlankButton()->isVisibleTo(&f.window), expected == FooterView::StartButton::startBlank);
        QVERIFY(f.view->providerBadge()->isVisibleTo(&f.window));
    }

    void clipboardPreview_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("preview");
        QTest::newRow("five letters") << "abcde"
                                      << "abcde ...";
        QTest::newRow("thirty characters") << "abcdefghijklmnopqrstuvwxyz0123"
                                           << "abcdefghijklmnopqrst ...";
        QTest::newRow("leading newline kept") << "\nline two of the clipboard"
                                              << "\nline two of the cli ...";
        QTest::newRow("emoji count as one each")
            << QString::fromUtf8("👍🏽👍🏽👍🏽 and more text here, long")
            << QString::fromUtf8("👍🏽👍🏽👍🏽 and more text he ...");
    }

    void clipboardPreview()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, preview);
        QCOMPARE(FooterView::clipboardPreview(clipboard), preview);
        Footer f;
        f.view->rebuild({QStringLiteral("TextEdit"), {}, clipboard, QString(), std::nullopt});
        QCOMPARE(f.view->clipboardPreviewLabel()->text(), preview);
    }

    void blankNameHidesEverything_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
    }

    void blankNameHidesEverything()
    {
        QFETCH(QString, name);
        Footer f;
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QStringLiteral("clip"), QString(), std::nullopt});
        QVERIFY(f.view->isVisibleTo(&f.window));
        f.view->rebuild({name, {}, QStringLiteral("clip"), QString(), std::nullopt});
        QVERIFY(!f.view->isVisibleTo(&f.window));
    }

    void nameAndIcon()
    {
        Footer f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.view->rebuild({QStringLiteral(" Text Edit "), {}, QString(), QString(), std::nullopt});
        QCoreApplication::processEvents();
        // Untrimmed; without an icon the name starts at the 15-pixel padding.
        QCOMPARE(f.view->applicationName()->text(), QStringLiteral(" Text Edit "));
        QVERIFY(!f.view->applicationIcon()->isVisible());
        QCOMPARE(f.view->applicationName()->mapTo(f.view, QPoint(0, 0)).x(), FooterView::kSidePadding);

        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        f.view->rebuild({QStringLiteral("TextEdit"), icon, QString(), QString(), std::nullopt});
        QCoreApplication::processEvents();
        QVERIFY(f.view->applicationIcon()->isVisible());
        QCOMPARE(f.view->applicationIcon()->size(), QSize(20, 20));
        QCOMPARE(f.view->applicationIcon()->mapTo(f.view, QPoint(0, 0)).x(), FooterView::kSidePadding);
        // Clipped to a circle: the corner is clear, the centre blue.
        const QImage drawn = f.view->applicationIcon()->pixmap().toImage();
        QCOMPARE(drawn.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::blue));
    }

    void loadingDisablesTheStartButton()
    {
        Footer f;
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QStringLiteral("clip"), QString(), ViewState::loading()});
        QVERIFY(f.view->startWithButton()->isVisibleTo(&f.window));
        QVERIFY(!f.view->startWithButton()->isEnabled());
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QStringLiteral("clip"), QString(), std::nullopt});
        QVERIFY(f.view->startWithButton()->isEnabled());
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QString(), QStringLiteral("ctx"), ViewState::loading()});
        QVERIFY(!f.view->startBlankButton()->isEnabled());
    }

    void buttonsRunTheirActionsLater()
    {
        Footer f;
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QStringLiteral("clip"), QString(), std::nullopt});
        f.view->startWithButton()->click();
        QCOMPARE(f.clipboardRuns, 0);
        QTRY_COMPARE(f.clipboardRuns, 1);
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QStringLiteral("clip"), QStringLiteral("ctx"), std::nullopt});
        f.view->startBlankButton()->click();
        QTRY_COMPARE(f.blankRuns, 1);
        QCOMPARE(f.clipboardRuns, 1);
    }

    void providerBadgeFollowsTheRebuild()
    {
        Footer f;
        Defaults::shared().setActiveAIProvider(AIProvider::openAI);
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QString(), QString(), std::nullopt});
        QCOMPARE(f.view->modelName()->text(), QStringLiteral("gpt-4o"));
        QCOMPARE(f.view->providerBadge()->padding(), 6.0);
        QCOMPARE(f.view->providerBadge()->color(), SystemColors::color(SystemColor::separator));
        QCOMPARE(f.view->providerLogo()->size(), QSize(18, 18));
        const QImage openAI = f.view->providerLogo()->pixmap().toImage();

        // A new setting shows only at the next rebuild.
        Defaults::shared().setActiveAIProvider(AIProvider::anthropic);
        f.model = QStringLiteral("claude-3-haiku");
        QCOMPARE(f.view->modelName()->text(), QStringLiteral("gpt-4o"));
        f.view->rebuild({QStringLiteral("TextEdit"), {}, QString(), QString(), std::nullopt});
        QCOMPARE(f.view->modelName()->text(), QStringLiteral("claude-3-haiku"));
        QVERIFY(f.view->providerLogo()->pixmap().toImage() != openAI);
        QCOMPARE(ProviderLogo::assetName(AIProvider::anthropic), QStringLiteral("anthropic2"));
    }
};

QTEST_MAIN(TestFooterView)
#include "tst_FooterView.moc"
