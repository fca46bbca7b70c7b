// The onboarding window as the first start shows it, on a real X server: closed early or completed, the
// flow lets go of its pages, players and permission checks; the keyboard alone walks it.

#include "app/OnboardingScene.h"
#include "app/SceneWindow.h"
#include "onboarding/OnboardingAccessibilityViewModel.h"
#include "onboarding/OnboardingProviderKeyView.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/VideoPlayerView.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "settings/Defaults.h"
#include "signals/GlobalHotkeys.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/EventLoopDrain.h"
#include "support/KeyPageLoaded.h"
#include "support/MemoryDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XRoundTrip.h"

#include <QLineEdit>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVideoSink>
#include <QtTest>

using Step = OnboardingView::Step;

Q_DECLARE_METATYPE(Step)

namespace {

// Keys typed by the user through the X server, handled by us once this returns.
bool xdotool(const QStringList& arguments)
{
    return DesktopDriver::xdotool(arguments) && Barrier::xRoundTrip();
}

} // namespace

class TestOnboardingScene : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<OnboardingScene> m_scene;

    // The window of the first start, in front and holding the keyboard, at a step.
    OnboardingView* present(Step step)
    {
        if (!m_scene->presentIfNeeded() || !QTest::qWaitForWindowActive(m_scene->window(), Deadline::desktopStepMs))
            return nullptr;
        auto* flow = qobject_cast<OnboardingView*>(m_scene->window()->content());
        if (step != Step::introduction)
            flow->setStep(step);
        return Barrier::keyPageLoaded(flow->page()) ? flow : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolateConfig();
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the X server of the test desktop");
        m_desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
        m_desktop->accessibility->setTrusted(false);
    }

    void cleanupTestCase() { m_desktop.reset(); }

    void init()
    {
        m_desktop->userDefaults->removeObject(QStringLiteral("hasOnboardingFlowCompletedOnce"));
        m_scene = std::make_unique<OnboardingScene>();
    }

    void cleanup()
    {
        m_scene.reset();
        QVERIFY(Barrier::drainEventLoop());
    }

    // The window opens centred on the screen, wholly on it, even where a window of the user's already is
    // (the window manager would have put it beside that one, partly past the screen's edge).
    void opensCentredOnTheScreen()
    {
        QWidget editor;
        editor.setWindowTitle(QStringLiteral("Editor"));
        editor.resize(640, 380);
        editor.move(QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(320, 190));
        editor.show();
        editor.activateWindow();
        // In front before ours comes, so that ours is the one given the keyboard last.
        QVERIFY(QTest::qWaitForWindowActive(&editor, Deadline::desktopStepMs));
        QVERIFY(present(Step::introduction));
        QVERIFY(Barrier::drainEventLoop() && Barrier::xRoundTrip());
        const X11WindowProperties windows(X11WindowProperties::guiConnection());
        const std::optional<QRect> frame = windows.frame(quint32(m_scene->window()->winId()));
        QVERIFY(frame);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(*frame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(frame->x())
                                .arg(frame->y())
                                .arg(frame->width())
                                .arg(frame->height())));
        // Within the window manager's title bar and borders of the centre.
        const QPoint offCentre = frame->center() - screen.center();
        QVERIFY2(qAbs(offCentre.x()) <= 20 && qAbs(offCentre.y()) <= 40,
                 qPrintable(QStringLiteral("%1 px across, %2 px down").arg(offCentre.x()).arg(offCentre.y())));
    }

    void closedEarlyLetsGoOfTheFlow_data()
    {
        QTest::addColumn<Step>("step");
        QTest::newRow("welcome (the media backend warming up)") << Step::introduction;
        QTest::newRow("experimental features (video)") << Step::experimentalFeatures;
        QTest::newRow("accessibility (video, permission checks)") << Step::accessibility;
    }

    // Closing the window stops the videos and the permission checks: their players and the view model
    // go with the flow. Shown again, the flow starts over at the welcome page.
    void closedEarlyLetsGoOfTheFlow()
    {
        QFETCH(Step, step);
        OnboardingView* flow = present(step);
        QVERIFY(flow);
        if (auto* video = flow->page()->findChild<VideoPlayerView*>()) {
            // Playing: its frames are being decoded. (Under the sanitizers the first can take seconds.)
            QSignalSpy frames(video->videoSink(), &QVideoSink::videoFrameChanged);
            QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 60000);
        }
        QList<QPointer<QObject>> running{flow, flow->page()};
        if (step == Step::introduction)
            QTRY_VERIFY_WITH_TIMEOUT(flow->findChild<QMediaPlayer*>(), Deadline::desktopStepMs);
        for (QMediaPlayer* player : flow->findChildren<QMediaPlayer*>())
            running.append(player);
        for (QVideoSink* sink : flow->findChildren<QVideoSink*>())
            running.append(sink);
        for (OnboardingAccessibilityViewModel* vm : flow->findChildren<OnboardingAccessibilityViewModel*>())
            running.append(vm);
        QVERIFY(!flow->findChildren<QMediaPlayer*>().isEmpty());
        QCOMPARE(flow->findChildren<OnboardingAccessibilityViewModel*>().size(), step == Step::accessibility ? 1 : 0);
        QSignalSpy hidden(m_scene.get(), &OnboardingScene::contentHidden);

        QVERIFY(m_scene->window()->close());
        QVERIFY(Barrier::drainEventLoop());
        for (const QPointer<QObject>& object : running)
            QVERIFY2(object.isNull(), object ? object->metaObject()->className() : "");
        QCOMPARE(hidden.size(), 1);
        QVERIFY(!m_scene->isShown());
        QVERIFY(!Defaults::shared().hasOnboardingFlowCompletedOnce());

        OnboardingView* again = present(Step::introduction);
        QVERIFY(again);
        QCOMPARE(again->step(), Step::introduction);
    }

    // Completed, the flow goes with its window too, and is not shown again.
    void completedLetsGoOfTheFlow()
    {
        OnboardingView* flow = present(Step::gemini);
        QVERIFY(flow);
        const QPointer<OnboardingView> content(flow);
        flow->page()->findChild<QPushButton*>(QStringLiteral("primaryButton"))->click();
        QVERIFY(Defaults::shared().hasOnboardingFlowCompletedOnce());
        QVERIFY(!m_scene->isShown());
        QVERIFY(Barrier::drainEventLoop());
        QVERIFY(content.isNull());
        QVERIFY(!m_scene->presentIfNeeded());
    }

    void returnPressesThePrimaryButton_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<Step>("next");
        QTest::newRow("Let's start!") << Step::introduction << Step::experimentalFeatures;
        QTest::newRow("Understood") << Step::experimentalFeatures << Step::accessibility;
        // "Grant permissions" opens the permission pane and stays.
        QTest::newRow("Grant permissions") << Step::accessibility << Step::accessibility;
        QTest::newRow("Next (hotkey)") << Step::hotkeySelection << Step::openAI;
        QTest::newRow("Next (OpenAI)") << Step::openAI << Step::anthropic;
        QTest::newRow("Next (Anthropic)") << Step::anthropic << Step::gemini;
        // The last one completes the flow.
        QTest::newRow("Next (Gemini)") << Step::gemini << Step::gemini;
    }

    void returnPressesThePrimaryButton()
    {
        QFETCH(Step, step);
        QFETCH(Step, next);
        OnboardingView* flow = present(step);
        QVERIFY(flow);
        const QList<QUrl> opened = m_desktop->workspace->openedURLs();
        QSignalSpy completed(flow, &OnboardingView::flowCompleted);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        if (step == Step::gemini) {
            QCOMPARE(completed.size(), 1);
            QVERIFY(!m_scene->isShown());
            return;
        }
        QCOMPARE(flow->step(), next);
        QCOMPARE(m_desktop->workspace->openedURLs().size(), opened.size() + (step == Step::accessibility ? 1 : 0));
    }

    // Return on a button that has the keyboard presses that one.
    void returnPressesTheFocusedButton()
    {
        OnboardingView* flow = present(Step::accessibility);
        QVERIFY(flow);
        auto* skip = flow->page()->findChild<QPushButton*>(QStringLiteral("skipLink"));
        skip->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), skip, Deadline::desktopStepMs);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QCOMPARE(flow->step(), Step::hotkeySelection);
    }

    // A key page's field has the keyboard when the page shows: typed keys go in and are stored, and Return
    // goes on to the next page, whose field has the keyboard in turn.
    void keyFieldTakesTheTyping()
    {
        OnboardingView* flow = present(Step::openAI);
        QVERIFY(flow);
        QLineEdit* openAI = qobject_cast<OnboardingProviderKeyView*>(flow->page())->keyField();
        QCOMPARE(QApplication::focusWidget(), openAI);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("sk-typed")}));
        QCOMPARE(openAI->text(), QStringLiteral("sk-typed"));

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QCOMPARE(flow->step(), Step::anthropic);
        QVERIFY(Barrier::keyPageLoaded(flow->page()));
        QLineEdit* anthropic = qobject_cast<OnboardingProviderKeyView*>(flow->page())->keyField();
        QCOMPARE(QApplication::focusWidget(), anthropic);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("ant-typed")}));
        QCOMPARE(anthropic->text(), QStringLiteral("ant-typed"));

        Defaults::shared().waitForPendingKeychainWrites();
        QCOMPARE(m_desktop->keychain->read(QStringLiteral("openAIAPIKey")), std::optional<QString>("sk-typed"));
        QCOMPARE(m_desktop->keychain->read(QStringLiteral("anthropicAPIKey")), std::optional<QString>("ant-typed"));
    }
};

QTEST_MAIN(TestOnboardingScene)
#include "tst_OnboardingScene.moc"
