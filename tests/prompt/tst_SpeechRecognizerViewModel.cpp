#include "SpeechTestSupport.h"
#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/memory/MemorySpeechAudioEngine.h"
#include "platform/memory/MemorySpeechRecognitionTask.h"
#include "prompt/SpeechRecognizerViewModel.h"

#include <QtTest>

using Status = SpeechRecognizer::AuthorizationStatus;

// The recording machinery of the dictation button, on the in-memory recogniser and microphone.
class TestSpeechRecognizerViewModel : public QObject
{
    Q_OBJECT

private:
    // Starts a recording and lets the engine's answer arrive.
    static void record(SpeechRecognizerViewModel& vm)
    {
        vm.startRecording();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void asksForPermissionOnceAndLogsTheAnswer_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("not determined") << Status::notDetermined << "🟡 Speech recognition not yet authorized";
        QTest::newRow("denied") << Status::denied << "🔴 User denied access to speech recognition";
        QTest::newRow("restricted") << Status::restricted << "🔴 Speech recognition restricted on this device";
        QTest::newRow("authorized") << Status::authorized << "🟢 User authorized access to speech recognition";
    }

    void asksForPermissionOnceAndLogsTheAnswer()
    {
        QFETCH(Status, status);
        QFETCH(QString, line);
        MemorySpeech speech;
        speech.recognizer->setAuthorizationStatus(status);
        PromptLog log;
        SpeechRecognizerViewModel vm;
        QCOMPARE(speech.recognizer->authorizationRequests(), 1);
        // The answer came on another thread; it is logged from the GUI thread's event loop.
        QVERIFY(log.lines().isEmpty());
        QTRY_COMPARE(log.lines(), QStringList{line});
        // Recordings are attempted whatever the answer was.
        record(vm);
        QVERIFY(vm.recognitionTask());
        QCOMPARE(log.lines().last(), QStringLiteral("🟢 Audio Engine started successfully"));
    }

    void aModelGoneBeforeTheAnswerLogsNothing()
    {
        MemorySpeech speech;
        PromptLog log;
        delete new SpeechRecognizerViewModel;
        QCoreApplication::processEvents();
        QVERIFY(log.lines().isEmpty());
    }

    void aRecordingFeedsTheMicrophoneIntoARequestWithPartialResults()
    {
        MemorySpeech speech;
        SpeechRecognizerViewModel vm;
        QCoreApplication::processEvents();
        PromptLog log;
        record(vm);

        QCOMPARE(log.lines(), QStringList{"🟢 Audio Engine started successfully"});
        const std::shared_ptr<SpeechAudioBufferRecognitionRequest> request = vm.recognitionRequest();
        QVERIFY(request);
        QVERIFY(request->shouldReportPartialResults());
        QCOMPARE(speech.recognizer->tasks().size(), 1);
        QCOMPARE(speech.recognizer->tasks().first()->request(), request);

        MemorySpeechAudioEngine* engine = speech.recognizer->audioEngine();
        QVERIFY(engine->isRunning());
        // The tap block runs on the capture thread.
        QThread* capture = QThread::create([engine] {
            engine->capture();
            engine->capture();
        });
        capture->start();
        QVERIFY(capture->wait(10000));
        delete capture;
        const SpeechAudioBufferRecognitionRequest::Audio audio = request->takeAudio();
        QCOMPARE(audio.buffers.size(), 2);
        QCOMPARE(audio.buffers.first().frameLength(), 1024);
    }

    void resultsUpdateTheTextUntilAFinalResultEndsTheRecording()
    {
        MemorySpeech speech;
        SpeechRecognizerViewModel vm;
        record(vm);
        const std::shared_ptr<MemorySpeechRecognitionTask> task = speech.recognizer->tasks().first();
        task->reportPartial(QStringLiteral("go"));
        QCOMPARE(vm.recognizedText(), QStringLiteral("go"));
        task->reportPartial(QStringLiteral("go forward"));
        QCOMPARE(vm.recognizedText(), QStringLiteral("go forward"));
        QVERIFY(vm.recognitionTask());

        task->report(SpeechRecognitionResult{QStringLiteral("go forward ten meters"), true}, std::nullopt);
        QCOMPARE(vm.recognizedText(), QStringLiteral("go forward ten meters"));
        QVERIFY(!vm.recognitionTask());
        QVERIFY(!vm.recognitionRequest());
        QVERIFY(!speech.recognizer->audioEngine()->isRunning());
        QVERIFY(!speech.recognizer->audioEngine()->hasTap());
    }

    void anErrorIsLoggedAndEndsTheRecordingKeepingTheText()
    {
        MemorySpeech speech;
        SpeechRecognizerViewModel vm;
        record(vm);
        const std::shared_ptr<MemorySpeechRecognitionTask> task = speech.recognizer->tasks().first();
        task->reportPartial(QStringLiteral("hello"));
        PromptLog log;
        task->report(std::nullopt, QStringLiteral("No speech detected"));

        QCOMPARE(log.lines(), QStringList{"🔴 Recognition error: No speech detected"});
        QCOMPARE(vm.recognizedText(), QStringLiteral("hello"));
        QVERIFY(!vm.recognitionTask());
        QVERIFY(!speech.recognizer->audioEngine()->hasTap());
    }

    void anEngineThatCannotStartIsLoggedAndNothingIsUndone()
    {
        MemorySpeech speech;
        SpeechRecognizerViewModel vm;
        QCoreApplication::processEvents();
        speech.recognizer->audioEngine()->setStartError(QStringLiteral("No audio input device is available"));
        PromptLog log;
        record(vm);

        QCOMPARE(log.lines(),
                 QStringList{"🔴 audioEngine couldn't start because of an error: No audio input device is available"});
        QVERIFY(vm.recognitionTask());
        QVERIFY(speech.recognizer->audioEngine()->hasTap());
    }

    // Without a recogniser no task is started; the audio goes into a request that nobody reads, and the tap
    // stays installed (no task reports an end). A restart replaces the tap instead of being refused.
    void withoutARecognizerARestartReplacesTheTap()
    {
        MemorySpeech speech;
        speech.recognizer->setSupportsLocale(false);
        SpeechRecognizerViewModel vm;
        QVERIFY(!vm.hasSpeechRecognizer());
        record(vm);
        QVERIFY(!vm.recognitionTask());
        QVERIFY(speech.recognizer->tasks().isEmpty());
        MemorySpeechAudioEngine* engine = speech.recognizer->audioEngine();
        engine->capture();
        QCOMPARE(vm.recognitionRequest()->appendedBufferCount(), 1);
        engine->stop();

        PromptLog log;
        record(vm);
        QCOMPARE(engine->refusedTaps(), 0);
        QCOMPARE(engine->installedTaps(), 2);
        QVERIFY(engine->isRunning());
        QCOMPARE(log.lines(), QStringList{"🟢 Audio Engine started successfully"});
        engine->capture();
        QCOMPARE(vm.recognitionRequest()->appendedBufferCount(), 1);
    }

    // A restart before the cancelled task has reported its end: the old task's end is logged but does not end
    // the new recording, and its text does not overwrite the new one's.
    void aRestartBeforeTheOldTaskEndedKeepsTheNewRecording()
    {
        MemorySpeech speech;
        SpeechRecognizerViewModel vm;
        record(vm);
        const std::shared_ptr<MemorySpeechRecognitionTask> first = speech.recognizer->tasks().first();
        first->reportPartial(QStringLiteral("first"));
        // The view's stop: engine stopped, audio ended, task cancelled; the cancel reports later.
        vm.audioEngine().stop();
        vm.recognitionRequest()->endAudio();
        vm.recognitionTask()->cancel();

        PromptLog log;
        vm.startRecording();
        QVERIFY(first->isCanceled());
        const std::shared_ptr<MemorySpeechRecognitionTask> second = speech.recognizer->tasks().last();
        QVERIFY(second != first);
        QCOMPARE(speech.recognizer->audioEngine()->refusedTaps(), 0);
        QCoreApplication::processEvents();

        QCOMPARE(log.lines(),
                 (QStringList{"🔴 Recognition error: " + MemorySpeechRecognitionTask::canceledDescription(),
                              "🟢 Audio Engine started successfully"}));
        QCOMPARE(vm.recognitionTask(), std::static_pointer_cast<SpeechRecognitionTask>(second));
        QVERIFY(vm.recognitionRequest());
        QVERIFY(speech.recognizer->audioEngine()->isRunning());
        QVERIFY(speech.recognizer->audioEngine()->hasTap());
        // Until the new recording's first result the previous transcription stays.
        QCOMPARE(vm.recognizedText(), QStringLiteral("first"));
        second->reportPartial(QStringLiteral("second"));
        QCOMPARE(vm.recognizedText(), QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(TestSpeechRecognizerViewModel)
#include "tst_SpeechRecognizerViewModel.moc"
