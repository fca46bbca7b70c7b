#include "SpeechTestSupport.h"
#include "prompt/TextToSpeech.h"

#include <QtTest>

// What read-aloud hands to the synthesizer and logs, on the in-memory synthesizer.
class TestTextToSpeech : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void speaksInUsEnglishAtTheDefaultRate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("answer") << "The answer, read aloud.";
        QTest::newRow("only spaces, handed over unchanged") << "   ";
    }

    void speaksInUsEnglishAtTheDefaultRate()
    {
        QFETCH(QString, text);
        MemorySpeech speech;
        PromptLog log;
        TextToSpeech::shared().speak(text);

        QCOMPARE(log.lines(), QStringList{"🟢 Successfully started speaking"});
        QCOMPARE(speech.synthesizer->utterances().size(), 1);
        const SpeechUtterance utterance = speech.synthesizer->utterances().first();
        QCOMPARE(utterance.speechString, text);
        QVERIFY(utterance.voice);
        QCOMPARE(utterance.voice->language, QStringLiteral("en-US"));
        QCOMPARE(utterance.rate, 0.5f);
        QVERIFY(speech.synthesizer->isSpeaking());
    }

    void failuresAreOnlyLogged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty text") << "" << QStringList{"en-US"} << "🔴 Failed to start speaking: emptyInputString";
        QTest::newRow("no US English voice")
            << "Hello" << QStringList{"en-GB", "de-DE"} << "🔴 Failed to start speaking: voiceNotAvailable";
        QTest::newRow("empty text without a voice")
            << "" << QStringList{} << "🔴 Failed to start speaking: emptyInputString";
    }

    void failuresAreOnlyLogged()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, voices);
        QFETCH(QString, line);
        MemorySpeech speech;
        speech.synthesizer->setVoiceLanguages(voices);
        PromptLog log;
        TextToSpeech::shared().speak(text);

        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(speech.synthesizer->utterances().isEmpty());
        QVERIFY(!speech.synthesizer->isSpeaking());
    }

    // The synthesizer may find out only after taking the text that it cannot be heard (no output device).
    void aFailureAfterTheHandOverIsLoggedAsAFailedStart()
    {
        MemorySpeech speech;
        PromptLog log;
        TextToSpeech::shared().speak(QStringLiteral("Hello"));
        speech.synthesizer->failSpeaking(QStringLiteral("No audio output device"));

        QCOMPARE(
            log.lines(),
            (QStringList{"🟢 Successfully started speaking", "🔴 Failed to start speaking: No audio output device"}));
        QVERIFY(!speech.synthesizer->isSpeaking());
    }
};

QTEST_GUILESS_MAIN(TestTextToSpeech)
#include "tst_TextToSpeech.moc"
