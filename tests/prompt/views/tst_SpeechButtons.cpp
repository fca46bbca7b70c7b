#include "../SpeechTestSupport.h"
#include "PromptViewFixture.h"
#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/memory/MemorySpeechAudioEngine.h"
#include "platform/memory/MemorySpeechRecognitionTask.h"
#include "prompt/SpeechRecognizerViewModel.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/SpeechRecorderView.h"
#include "prompt/views/TextToSpeechView.h"
#include "signals/AppState.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QtTest>

namespace {

using Activation = AppState::AppActivationState;

const QColor kAppColor = QColor::fromRgb(158, 132, 248);
const QString kCanceled = QStringLiteral("🔴 Recognition error: ") + MemorySpeechRecognitionTask::canceledDescription();

// One button in a shown, active window of its own, with the panel activated.
template <typename View>
struct Shown
{
    MemorySpeech speech;
    AppState appState;
    QWidget window;
    QString prompt = QStringLiteral("typed");
    View* view;
    // Another of our windows, to take key status.
    QWidget other;

    Shown()
    {
        appState.setActivationState(Activation::activated);
        if constexpr (std::is_same_v<View, TextToSpeechView>)
            view = new TextToSpeechView(&appState, kAppColor, &window);
        else
            view = new View(
                &appState, [this](const QString& text) { prompt = text; }, kAppColor, &window);
        (new QHBoxLayout(&window))->addWidget(view);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("The window did not become active");
        QCoreApplication::processEvents();
    }

    void tap() { QTest::mouseClick(view->button(), Qt::LeftButton); }

    // Either the panel is deactivated, or another of our windows becomes the key window.
    void loseActivationOrKeyStatus(bool deactivate)
    {
        if (deactivate) {
            appState.setActivationState(Activation::deactivated);
            return;
        }
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
};

// The two ways a running button is stopped, with the line each logs.
void stopRows(const QString& deactivated, const QString& resigned)
{
    QTest::addColumn<bool>("deactivate");
    QTest::addColumn<QString>("line");
    QTest::newRow("deactivation") << true << deactivated;
    QTest::newRow("key-window loss") << false << resigned;
}

} // namespace

// The read-aloud and dictation buttons on the in-memory engines, alone and in the prompt view.
class TestSpeechButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readAloudTapSpeaksAndASecondTapStops()
    {
        Shown<TextToSpeechView> shown;
        shown.view->setTextToRead(QStringLiteral("The answer."));
        PromptLog log;
        shown.tap();
        QVERIFY(shown.view->isReading());
        QVERIFY(shown.view->micSymbolEffect() == SymbolEffectOptions::repeating);
        QCOMPARE(shown.view->button()->symbol()->color(), kAppColor);
        QVERIFY(shown.view->button()->isPulsing());
        QCOMPARE(shown.speech.synthesizer->utterances().size(), 1);
        QCOMPARE(shown.speech.synthesizer->utterances().first().speechString, QStringLiteral("The answer."));

        shown.tap();
        QVERIFY(!shown.view->isReading());
        QVERIFY(shown.view->micSymbolEffect() == SymbolEffectOptions::nonRepeating);
        QCOMPARE(shown.speech.synthesizer->stops(), 1);
        QVERIFY(!shown.speech.synthesizer->isSpeaking());
        QCOMPARE(log.lines(), QStringList{"🟢 Successfully started speaking"});
    }

    void readAloudStopsOnDeactivationAndKeyWindowLoss_data()
    {
        stopRows(QStringLiteral("TextToSpeechView: deactivated"),
                 QStringLiteral("🟢 Successfully Resigned in TextToSpeechView"));
    }

    void readAloudStopsOnDeactivationAndKeyWindowLoss()
    {
        QFETCH(bool, deactivate);
        QFETCH(QString, line);
        Shown<TextToSpeechView> shown;
        shown.view->setTextToRead(QStringLiteral("The answer."));
        shown.tap();
        PromptLog log;
        shown.loseActivationOrKeyStatus(deactivate);
        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(!shown.view->isReading());
        QCOMPARE(shown.speech.synthesizer->stops(), 1);
        // Activation does nothing.
        shown.appState.setActivationState(Activation::activated);
        QCOMPARE(log.lines().size(), 1);
    }

    // Closing the panel hides the window before or after it deactivates; either way speech stops.
    void readAloudStopsWhenTheHiddenPanelIsDeactivated()
    {
        Shown<TextToSpeechView> shown;
        shown.view->setTextToRead(QStringLiteral("The answer."));
        shown.tap();
        shown.window.hide();
        PromptLog log;
        shown.appState.setActivationState(Activation::deactivated);
        QCOMPARE(log.lines(), QStringList{"TextToSpeechView: deactivated"});
        QVERIFY(!shown.view->isReading());
    }

    void readAloudOffScreenListensToNothing()
    {
        Shown<TextToSpeechView> shown;
        shown.view->hide();
        PromptLog log;
        shown.appState.setActivationState(Activation::deactivated);
        QVERIFY(log.lines().isEmpty());
        shown.view->show();
        // Back on screen, the current value is delivered at once.
        QCOMPARE(log.lines(), QStringList{"TextToSpeechView: deactivated"});
    }

    void readAloudFinishedByItselfReturnsToIdle()
    {
        Shown<TextToSpeechView> shown;
        shown.view->setTextToRead(QStringLiteral("Short."));
        shown.tap();
        QVERIFY(shown.view->button()->isPulsing());
        shown.speech.synthesizer->finishSpeaking();
        QVERIFY(!shown.view->isReading());
        QVERIFY(shown.view->micSymbolEffect() == SymbolEffectOptions::nonRepeating);
        // Grey again (it pulses once more, fading, as when tapped off).
        QCOMPARE(shown.view->button()->symbol()->color().rgb(), SystemColors::color(SystemColor::gray).rgb());

        // The next tap speaks again from the start; nothing was stopped.
        shown.tap();
        QVERIFY(shown.view->isReading());
        QCOMPARE(shown.speech.synthesizer->stops(), 0);
        QCOMPARE(shown.speech.synthesizer->utterances().size(), 2);
        QCOMPARE(shown.speech.synthesizer->utterances().last().speechString, QStringLiteral("Short."));
    }

    void readAloudFailuresAreLoggedAndTheButtonShowsReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty text") << "" << QStringList{"en-US"} << "🔴 Failed to start speaking: emptyInputString";
        QTest::newRow("no US English voice")
            << "Hello" << QStringList{"fr-FR"} << "🔴 Failed to start speaking: voiceNotAvailable";
    }

    void readAloudFailuresAreLoggedAndTheButtonShowsReading()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, voices);
        QFETCH(QString, line);
        Shown<TextToSpeechView> shown;
        shown.speech.synthesizer->setVoiceLanguages(voices);
        shown.view->setTextToRead(text);
        PromptLog log;
        shown.tap();
        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(shown.view->isReading());
        QVERIFY(shown.speech.synthesizer->utterances().isEmpty());
        shown.tap();
        QVERIFY(!shown.view->isReading());
    }

    void buttonsAreDisabledWhileLoading()
    {
        Shown<TextToSpeechView> reader;
        reader.view->setTextToRead(QStringLiteral("Streaming"));
        reader.view->setSendViewState(ViewState::loading());
        reader.tap();
        QVERIFY(!reader.view->isReading());
        QVERIFY(reader.speech.synthesizer->utterances().isEmpty());
        reader.view->setSendViewState(std::nullopt);
        reader.tap();
        QVERIFY(reader.view->isReading());

        Shown<SpeechRecorderView> recorder;
        recorder.view->setSendViewState(ViewState::loading());
        recorder.tap();
        QVERIFY(!recorder.view->isRecording());
        QVERIFY(recorder.speech.recognizer->tasks().isEmpty());
        recorder.view->setSendViewState(ViewState::error());
        recorder.tap();
        QVERIFY(recorder.view->isRecording());
    }

    void dictationTapRecordsAndASecondTapWritesThePrompt()
    {
        Shown<SpeechRecorderView> shown;
        QVERIFY(shown.view->vm());
        QCOMPARE(shown.speech.recognizer->authorizationRequests(), 1);
        PromptLog log;
        shown.tap();
        QCoreApplication::processEvents();
        QVERIFY(shown.view->isRecording());
        QCOMPARE(shown.view->button()->symbol()->systemName(), QStringLiteral("mic.and.signal.meter"));
        QCOMPARE(shown.view->button()->symbol()->color(), kAppColor);
        MemorySpeechAudioEngine* engine = shown.speech.recognizer->audioEngine();
        QVERIFY(engine->isRunning());
        const std::shared_ptr<MemorySpeechRecognitionTask> task = shown.speech.recognizer->tasks().first();
        task->reportPartial(QStringLiteral("go"));
        task->reportPartial(QStringLiteral("go forward"));
        QCOMPARE(shown.prompt, QStringLiteral("typed"));

        shown.tap();
        QVERIFY(!shown.view->isRecording());
        QVERIFY(shown.view->micSymbolEffect() == SymbolEffectOptions::nonRepeating);
        QCOMPARE(shown.view->button()->symbol()->systemName(), QStringLiteral("mic"));
        QCOMPARE(shown.prompt, QStringLiteral("go forward"));
        QVERIFY(!engine->isRunning());
        QVERIFY(task->request()->takeAudio().ended);
        QVERIFY(task->isCanceled());
        // The cancel ends the task, which removes the tap.
        QCoreApplication::processEvents();
        QVERIFY(!engine->hasTap());
        QCOMPARE(log.lines(), (QStringList{"🟢 Audio Engine started successfully", kCanceled}));
    }

    void dictationStoppedBeforeAnyResultWritesThePreviousTranscription()
    {
        Shown<SpeechRecorderView> shown;
        shown.tap();
        shown.tap();
        QCOMPARE(shown.prompt, QString());
        shown.tap();
        shown.speech.recognizer->tasks().last()->reportPartial(QStringLiteral("first words"));
        shown.tap();
        QCoreApplication::processEvents();
        shown.prompt = QStringLiteral("typed again");
        shown.tap();
        shown.tap();
        QCOMPARE(shown.prompt, QStringLiteral("first words"));
    }

    void dictationStopsWithoutWritingOnDeactivationAndKeyWindowLoss_data()
    {
        stopRows(QStringLiteral("🟢 SpeechRecorderView: deactivated"),
                 QStringLiteral("🟢 Successfully Resigned in SpeechRecorderView"));
    }

    void dictationStopsWithoutWritingOnDeactivationAndKeyWindowLoss()
    {
        QFETCH(bool, deactivate);
        QFETCH(QString, line);
        Shown<SpeechRecorderView> shown;
        shown.tap();
        QCoreApplication::processEvents();
        shown.speech.recognizer->tasks().first()->reportPartial(QStringLiteral("spoken"));
        PromptLog log;
        shown.loseActivationOrKeyStatus(deactivate);
        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(!shown.view->isRecording());
        QVERIFY(!shown.speech.recognizer->audioEngine()->isRunning());
        QVERIFY(shown.speech.recognizer->tasks().first()->isCanceled());
        QCOMPARE(shown.prompt, QStringLiteral("typed"));
    }

    void dictationEndedByTheRecognizerStaysRecordingUntilTapped()
    {
        Shown<SpeechRecorderView> shown;
        shown.tap();
        shown.speech.recognizer->tasks().first()->report(SpeechRecognitionResult{QStringLiteral("done"), true},
                                                         std::nullopt);
        QVERIFY(shown.view->isRecording());
        QVERIFY(!shown.speech.recognizer->audioEngine()->hasTap());
        shown.tap();
        QVERIFY(!shown.view->isRecording());
        QCOMPARE(shown.prompt, QStringLiteral("done"));
    }

    // Without a recogniser every stop writes the unchanged transcription, and restarts are never refused.
    void dictationWithoutARecognizerRestarts()
    {
        Shown<SpeechRecorderView> shown;
        shown.speech.recognizer->setSupportsLocale(false);
        // The model is made when the view is first shown: show a fresh one.
        auto* view = new SpeechRecorderView(&shown.appState, [&shown](const QString& text) { shown.prompt = text; });
        shown.window.layout()->addWidget(view);
        view->show();
        QVERIFY(!view->vm()->hasSpeechRecognizer());
        PromptLog log;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(view->button(), Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(shown.speech.recognizer->audioEngine()->isRunning());
            QTest::mouseClick(view->button(), Qt::LeftButton);
            QCOMPARE(shown.prompt, QString());
        }
        QCOMPARE(shown.speech.recognizer->audioEngine()->refusedTaps(), 0);
        QCOMPARE(log.lines().count(QStringLiteral("🟢 Audio Engine started successfully")), 3);
    }

    void promptViewPlacesBothButtons()
    {
        PromptViewFixture f;
        f.window->show();
        f.vm.setPromptContext(QStringLiteral("An answer to read."));
        QCoreApplication::processEvents();

        auto* reader = f.view->findChild<TextToSpeechView*>();
        QVERIFY(reader);
        QVERIFY(f.view->answerArea()->isAncestorOf(reader));
        QVERIFY(reader->isVisible());
        // Its own row right above the Markdown, the button at the right end.
        const QRect button = reader->button()->geometry().translated(reader->mapTo(f.view, QPoint()));
        const QRect markdown = f.view->markdownView()->geometry().translated(
            f.view->markdownView()->parentWidget()->mapTo(f.view, QPoint()));
        QVERIFY(button.bottom() <= markdown.top());
        QVERIFY(button.right() >= f.view->answerArea()->width() - 3 - 2);

        auto* recorder = f.view->findChild<SpeechRecorderView*>();
        QVERIFY(recorder);
        QVERIFY(f.view->speechRecorderSlot()->isAncestorOf(recorder));
        QVERIFY(recorder->isVisible());
        const QPoint recorderAt = recorder->mapTo(f.view, QPoint());
        QVERIFY(recorderAt.x()
                > f.view->promptField()->mapTo(f.view, QPoint()).x() + f.view->promptField()->width() - 1);

        // A blank context hides the answer and the button with it.
        f.vm.setPromptContext(QStringLiteral(" \n "));
        QVERIFY(!reader->isVisible());
    }

    void promptViewBindsTheButtonsToTheModel()
    {
        PromptViewFixture f;
        f.appState.setActivationState(Activation::activated);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.vm.setPromptContext(QStringLiteral("Read this."));
        QCoreApplication::processEvents();
        auto* reader = f.view->findChild<TextToSpeechView*>();
        auto* recorder = f.view->findChild<SpeechRecorderView*>();

        f.vm.setSendViewState(ViewState::loading());
        QVERIFY(!reader->button()->isEnabled());
        QVERIFY(!recorder->button()->isEnabled());
        f.vm.setSendViewState(std::nullopt);
        QVERIFY(reader->button()->isEnabled());

        QTest::mouseClick(reader->button(), Qt::LeftButton);
        QCOMPARE(f.desktop->speechSynthesizer->utterances().first().speechString, QStringLiteral("Read this."));

        f.vm.setPrompt(QStringLiteral("typed"));
        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        f.desktop->speechRecognizer->tasks().first()->reportPartial(QStringLiteral("dictated words"));
        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        QCOMPARE(f.vm.prompt(), QStringLiteral("dictated words"));
        QCOMPARE(f.view->promptField()->text(), QStringLiteral("dictated words"));
    }
};

QTEST_MAIN(TestSpeechButtons)
#include "tst_SpeechButtons.moc"
