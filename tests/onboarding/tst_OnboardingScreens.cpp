// The onboarding pages on a real X server: the two videos play and loop, and every page is saved as a
// PNG in the build tree (tests/onboarding/screenshots/) with checks that its images are drawn.
#include "OnboardingTestDesktop.h"
#include "onboarding/OnboardingAccessibilityView.h"
#include "onboarding/OnboardingExperimentalFeaturesView.h"
#include "onboarding/OnboardingHotkeyPresetView.h"
#include "onboarding/OnboardingHotkeySelectionView.h"
#include "onboarding/OnboardingIntroductionView.h"
#include "onboarding/OnboardingProviderKeyView.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/ScaledImageView.h"
#include "onboarding/VideoPlayerView.h"
#include "settings/Defaults.h"
#include "signals/GlobalHotkeys.h"
#include "support/Deadline.h"
#include "support/KeyPageLoaded.h"
#include "support/PixelChecks.h"
#include "support/TestEnvironment.h"
#include "ui/SecureInputView.h"
#include "ui/SystemColors.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVideoSink>
#include <QtTest>

using Step = OnboardingView::Step;
using namespace PixelChecks;

Q_DECLARE_METATYPE(Step)

class TestOnboardingScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OnboardingTestDesktop> m_test;

    // The window at a step, shown and painted; for a video page once its first frame is drawn.
    std::unique_ptr<OnboardingView> showAt(Step step)
    {
        auto window = m_test->makeFlow();
        if (step != Step::introduction)
            window->setStep(step);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), Deadline::desktopStepMs))
            return nullptr;
        return window;
    }
    static VideoPlayerView* videoOf(QWidget* page) { return page->findChild<VideoPlayerView*>(); }
    // The window's own colour, at a corner no page draws on.
    static QColor background(const QImage& image) { return image.pixelColor(2, 2); }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
    }

    void init() { m_test = std::make_unique<OnboardingTestDesktop>(); }
    void cleanup() { m_test.reset(); }

    // As a user walks in: each video page, once on screen, shows its video's frames. (How soon is a speed
    // figure, not a test: under the sanitizers on a loaded machine the first frame can take seconds.)
    void videoFramesArriveOnEachVideoPage()
    {
        const auto window = showAt(Step::introduction);
        QVERIFY(window);
        OnboardingView* flow = window.get();

        qobject_cast<OnboardingIntroductionView*>(flow->page())->startButton()->click();
        QSignalSpy first(videoOf(flow->page())->videoSink(), &QVideoSink::videoFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!first.isEmpty(), 60000);

        QSignalSpy tested(flow, &OnboardingView::accessibilityTrustTested);
        qobject_cast<OnboardingExperimentalFeaturesView*>(flow->page())->understoodButton()->click();
        QSignalSpy second(videoOf(flow->page())->videoSink(), &QVideoSink::videoFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!second.isEmpty(), 60000);
        QVERIFY(!videoOf(flow->page())->currentImage().isNull());
        QCOMPARE(videoOf(flow->page())->player()->loops(), int(QMediaPlayer::Infinite));
        // The untrusted flow stays on the Accessibility page once its trust test has answered.
        QTRY_COMPARE_WITH_TIMEOUT(tested.size(), 1, 30000);
        QCOMPARE(flow->step(), Step::accessibility);
    }

    // At its end the video starts again from the beginning, and keeps playing.
    void videoLoops()
    {
        const auto window = showAt(Step::experimentalFeatures);
        QVERIFY(window);
        QMediaPlayer* player = videoOf(window.get()->page())->player();
        // From its last second back to its first. A failed pipeline is started again from the beginning (the
        // first play of a process always fails once, see VideoPlayerView::giveUp): not a loop, so watched anew.
        const qint64 duration = 6000;
        qint64 last = 0;
        bool wrapped = false;
        connect(player, &QMediaPlayer::positionChanged, this, [&](qint64 position) {
            if (last > duration - 1000 && position < 1000)
                wrapped = true;
            last = position;
        });
        connect(player, &QMediaPlayer::errorOccurred, this, [&] { last = 0; });
        QTRY_VERIFY_WITH_TIMEOUT(wrapped, 60000);
        QCOMPARE(player->duration(), duration);
        QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
        QVERIFY(player->mediaStatus() != QMediaPlayer::EndOfMedia);
        QVERIFY(videoOf(window.get()->page())->isVisible());
    }

    // A video this machine cannot play: the page goes on without it, said once.
    void unplayableVideoHidesAndSaysSoOnce()
    {
        QWidget page;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Onboarding videos cannot be played")));
        auto* first =
            new VideoPlayerView(VideoPlayerView::loopingPlayer(QStringLiteral("no-such-video"), &page), &page);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(first->isHidden(), Deadline::desktopStepMs);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Onboarding videos cannot be played")));
        auto* second =
            new VideoPlayerView(VideoPlayerView::loopingPlayer(QStringLiteral("no-such-video"), &page), &page);
        second->show();
        QTRY_VERIFY_WITH_TIMEOUT(second->isHidden(), Deadline::desktopStepMs);
    }

    void welcomePage()
    {
        const auto window = showAt(Step::introduction);
        QVERIFY(window);
        auto* page = qobject_cast<OnboardingIntroductionView*>(window.get()->page());
        const QImage image = shoot(window.get(), QStringLiteral("onboarding-1-welcome"));
        // The icon's violet, the illustration's drawing, the blue button.
        QVERIFY(countNear(image, rectIn(page->appIcon(), window.get()), QColor(0x9E, 0x84, 0xF8), 60) > 300);
        const QRect illustration =
            page->illustration()->imageRect().translated(page->illustration()->mapTo(window.get(), QPoint(0, 0)));
        QVERIFY(illustration.width() > 300);
        QVERIFY(countDrawn(image, illustration, background(image)) > illustration.width() * illustration.height() / 2);
        QVERIFY(countNear(image, rectIn(page->startButton(), window.get()), SystemColors::color(SystemColor::blue), 20)
                > 260 * 30);
    }

    void videoPages_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("name");
        QTest::newRow("experimental features") << Step::experimentalFeatures << "onboarding-2-experimental-features";
        QTest::newRow("accessibility") << Step::accessibility << "onboarding-3-accessibility";
    }

    void videoPages()
    {
        QFETCH(Step, step);
        QFETCH(QString, name);
        const auto window = showAt(step);
        QVERIFY(window);
        QWidget* page = window.get()->page();
        VideoPlayerView* video = videoOf(page);
        // Half way through, the drawing is on screen (the first frames fade in from the background).
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->position() > 3000, 30000);
        const QImage image = shoot(window.get(), name);
        const QRect area = rectIn(video, window.get());
        QVERIFY(area.width() > 300 && area.height() > 150);
        QVERIFY(countDrawn(image, area, background(image)) > area.width() * area.height() / 2);
        // The page symbol in blue.
        QVERIFY(countNear(image,
                          rectIn(page->findChild<QLabel*>(QStringLiteral("pageSymbol")), window.get()),
                          SystemColors::color(SystemColor::blue),
                          40)
                > 100);
    }

    void hotkeyPage()
    {
        const auto window = showAt(Step::hotkeySelection);
        QVERIFY(window);
        auto* page = qobject_cast<OnboardingHotkeySelectionView*>(window.get()->page());
        const QImage image = shoot(window.get(), QStringLiteral("onboarding-4-hotkey-selection"));
        const QColor blue = SystemColors::color(SystemColor::blue);
        QVERIFY(countNear(image, rectIn(page->rows().at(0), window.get()), blue, 40) > 200);
        QCOMPARE(countNear(image, rectIn(page->rows().at(1), window.get()), blue, 20), 0);
        // The key caps' names are drawn.
        QVERIFY(countDrawn(image, rectIn(page->rows().at(2), window.get()).adjusted(4, 4, -4, -4), background(image))
                > 300);
    }

    void keyPages_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("item");
        QTest::newRow("OpenAI") << Step::openAI << "onboarding-5-openai"
                                << "openAIAPIKey";
        QTest::newRow("Anthropic") << Step::anthropic << "onboarding-6-anthropic"
                                   << "anthropicAPIKey";
        QTest::newRow("Gemini") << Step::gemini << "onboarding-7-gemini"
                                << "geminiAPIKey";
    }

    // Each page with a key stored earlier: drawn masked, and in the clear once the eye is clicked.
    void keyPages()
    {
        QFETCH(Step, step);
        QFETCH(QString, name);
        QFETCH(QString, item);
        const QString key = QStringLiteral("sk-STORED-EARLIER-0123456789");
        m_test->desktop.keychain->store(item, key);
        const auto window = showAt(step);
        QVERIFY(window);
        auto* page = qobject_cast<OnboardingProviderKeyView*>(window.get()->page());
        QVERIFY(Barrier::keyPageLoaded(page));
        QCOMPARE(page->keyField()->text(), key);
        QCOMPARE(page->keyField()->echoMode(), QLineEdit::Password);
        const QImage image = shoot(window.get(), name);
        QLabel* logo = page->findChild<QLabel*>(QStringLiteral("providerLogo"));
        QVERIFY(countNear(image, rectIn(logo, window.get()), SystemColors::color(SystemColor::blue), 40) > 150);
        QCOMPARE(image.size(), QSize(800, 620));

        auto* input = page->findChild<SecureInputView*>();
        QVERIFY(input);
        QToolButton* eye = nullptr;
        for (QToolButton* button : page->keyField()->findChildren<QToolButton*>())
            eye = button->defaultAction() == input->eyeButton() ? button : eye;
        QVERIFY(eye && eye->isVisible());
        const QRect field = rectIn(page->keyField(), window.get());
        QVERIFY(field.contains(rectIn(eye, window.get())));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(page->keyField()->echoMode(), QLineEdit::Normal);
        const QImage shown = shoot(window.get(), name + QStringLiteral("-key-shown"));
        // The field is drawn anew, with the key in the clear.
        QVERIFY(shown.copy(field) != image.copy(field));
    }
};

QTEST_MAIN(TestOnboardingScreens)
#include "tst_OnboardingScreens.moc"
