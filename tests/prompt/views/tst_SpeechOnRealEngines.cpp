#include "../SpeechTestSupport.h"
#include "PromptViewFixture.h"
#include "platform/Platform.h"
#include "platform/SpeechAudioEngine.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxSpeechRecognizer.h"
#include "prompt/SpeechRecognizerViewModel.h"
#include "prompt/TextToSpeech.h"
#include "prompt/views/SpeechRecorderView.h"
#include "prompt/views/TextToSpeechView.h"
#include "signals/AppState.h"
#include "support/Deadline.h"
#include "support/SpeakerRecording.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

namespace {

constexpr int kSpeakerRate = SpeakerRecording::kRate;
// Bounds only: under the sanitizers on a loaded machine, decoding three seconds of speech took 50 s.
constexpr int kPatience = 120000;

// The read-aloud button alone in a shown window, on espeak-ng, with the panel activated.
struct ReadAloudOnEspeak
{
    // Gone last, after the view.
    struct Uninstall
    {
        ~Uninstall() { Platform::install({}); }
    } uninstall;
    AppState appState;
    QWidget window;
    TextToSpeechView* view = nullptr;

    explicit ReadAloudOnEspeak(const QString& text)
    {
        PlatformServices services;
        services.speechSynthesizer = std::make_shared<EspeakSpeechSynthesizer>();
        Platform::install(services);
        appState.setActivationState(AppState::AppActivationState::activated);
        view = new TextToSpeechView(&appState, SystemColors::appColor(), &window);
        view->setTextToRead(text);
        window.show();
    }
};

} // namespace

// Read-aloud and dictation on espeak-ng and PocketSphinx, through a private PulseAudio: a silent speaker whose
// monitor the test records, and a virtual microphone the test plays a recording of human speech into.
class TestSpeechOnRealEngines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingAloudIsHeardAndASecondTapSilencesIt()
    {
        ReadAloudOnEspeak shown(QStringLiteral("This answer is read aloud on this machine, word after word, until "
                                               "a second tap on the button silences it in the middle of a word."));
        TextToSpeechView* view = shown.view;
        SpeakerRecording speaker;
        QVERIFY(speaker.isRecording());

        PromptLog log;
        QTest::mouseClick(view->button(), Qt::LeftButton);
        QCOMPARE(log.lines(), QStringList{"🟢 Successfully started speaking"});
        QVERIFY(TextToSpeech::shared().synthesizer().isSpeaking());
        // A quarter of a second of speech reaches the speaker.
        QTRY_VERIFY_WITH_TIMEOUT(speaker.soundingSamples() > kSpeakerRate / 4, kPatience);

        QTest::mouseClick(view->button(), Qt::LeftButton);
        QVERIFY(!view->isReading());
        QVERIFY(!TextToSpeech::shared().synthesizer().isSpeaking());
        const qsizetype tappedAt = speaker.samples();
        // Half a second of what the speaker played after the tap.
        QTRY_VERIFY_WITH_TIMEOUT(speaker.samples() > tappedAt + kSpeakerRate / 2, kPatience);
        // The sentence had seconds left; it is cut off. How soon is a speed figure (BM_StopToSilence): the
        // recording lags the speaker by however late parec and this event loop run, which on a busy machine
        // is tens of milliseconds or more.
        const qsizetype soundAfterTap = speaker.endOfSound(tappedAt) - tappedAt;
        QVERIFY2(soundAfterTap < kSpeakerRate,
                 qPrintable(QStringLiteral("sound went on for %1 ms").arg(soundAfterTap * 1000 / kSpeakerRate)));
        QCOMPARE(log.lines().size(), 1);
    }

    void readingAloudEndedByItselfLeavesTheButtonIdle()
    {
        ReadAloudOnEspeak shown(QStringLiteral("Done."));
        TextToSpeechView* view = shown.view;
        SpeakerRecording speaker;
        QVERIFY(speaker.isRecording());

        QTest::mouseClick(view->button(), Qt::LeftButton);
        QVERIFY(view->isReading());
        // The word plays out to its end: the synthesizer has nothing left, and the button follows it.
        QTRY_VERIFY_WITH_TIMEOUT(speaker.soundingSamples() > 0, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!TextToSpeech::shared().synthesizer().isSpeaking(), kPatience);
        QVERIFY(!view->isReading());
        QVERIFY(view->micSymbolEffect() == SymbolEffectOptions::nonRepeating);

        // One tap speaks the word again.
        const qsizetype before = speaker.soundingSamples();
        PromptLog log;
        QTest::mouseClick(view->button(), Qt::LeftButton);
        QVERIFY(view->isReading());
        QCOMPARE(log.lines(), QStringList{"🟢 Successfully started speaking"});
        QTRY_VERIFY_WITH_TIMEOUT(speaker.soundingSamples() > before, kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isReading(), kPatience);
    }

    void dictationPutsWhatTheMicrophoneHeardIntoThePrompt()
    {
        PromptViewFixture f;
        PlatformServices services = Platform::services();
        services.speechSynthesizer = std::make_shared<EspeakSpeechSynthesizer>();
        services.speechRecognizer = std::make_shared<PocketsphinxSpeechRecognizer>();
        Platform::install(services);
        f.appState.setActivationState(AppState::AppActivationState::activated);
        PromptLog log;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), Deadline::desktopStepMs));
        auto* recorder = f.view->findChild<SpeechRecorderView*>();
        QVERIFY(recorder && recorder->vm());
        QTRY_VERIFY_WITH_TIMEOUT(
            log.lines().contains(QStringLiteral("🟢 User authorized access to speech recognition")),
            Deadline::desktopStepMs);
        QStringList heard;
        connect(recorder->vm(), &SpeechRecognizerViewModel::recognizedTextChanged, this, [&heard](const QString& text) {
            heard.append(text);
        });

        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(QStringLiteral("🟢 Audio Engine started successfully")),
                                 Deadline::desktopStepMs);
        QProcess microphone;
        microphone.start(QStringLiteral("paplay"),
                         {QStringLiteral("--device=micfeed"),
                          QStringLiteral("--raw"),
                          QStringLiteral("--format=s16le"),
                          QStringLiteral("--rate=16000"),
                          QStringLiteral("--channels=1"),
                          QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw")});
        QVERIFY(microphone.waitForFinished(kPatience));
        QCOMPARE(microphone.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(recorder->vm()->recognizedText(), QStringLiteral("go forward ten meters"), kPatience);
        // Partial results came on the way.
        QVERIFY2(heard.size() >= 2, qPrintable(heard.join(u'|')));
        QVERIFY(heard.first() != heard.last());
        QVERIFY(f.vm.prompt() != recorder->vm()->recognizedText());

        QTest::mouseClick(recorder->button(), Qt::LeftButton);
        QVERIFY(!recorder->isRecording());
        QCOMPARE(f.vm.prompt(), QStringLiteral("go forward ten meters"));
        QCOMPARE(f.view->promptField()->text(), QStringLiteral("go forward ten meters"));
        // The stop ends the audio and cancels the task, which then reports its end: the cancel, or the final
        // result when the recogniser got there first. Either way the recording is over.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->vm()->recognitionTask(), kPatience);
        QVERIFY(!recorder->vm()->audioEngine().hasTap());
        QCOMPARE(f.vm.prompt(), QStringLiteral("go forward ten meters"));
    }
};

QTEST_MAIN(TestSpeechOnRealEngines)
#include "tst_SpeechOnRealEngines.moc"
