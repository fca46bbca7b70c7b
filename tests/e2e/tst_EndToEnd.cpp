// The built application as a user meets it: a fresh home with onboarding done and Ollama at the
// loopback fixture server, mousepad as the editor, keys pressed with xdotool and XTest, the editor's text read back
// through AT-SPI.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "Mousepad.h"
#include "platform/Platform.h"
#include "support/ClipboardOwner.h"
#include "support/ClipboardWatch.h"
#include "support/DesktopDriver.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

using namespace DesktopReader;
using Reply = FixtureHttpServer::Reply;

namespace {

const QString kSentence = QStringLiteral("Ths sentence has a speling mistake.");
const QString kAnswer = QStringLiteral("This sentence has a spelling mistake.");

// Ollama's answer in these pieces, 20 ms apart unless said.
FixtureHttpServer::Reply ollamaAnswer(const QStringList& pieces, int delayMs = 20)
{
    return ApplicationUnderTest::ollamaAnswer(pieces, delayMs);
}

const QByteArray kUserText = QByteArrayLiteral("KEEP \xe2\x9c\x93");

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // A new one for each test: replies one test left unasked are not another's.
    std::unique_ptr<FixtureHttpServer> m_server;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_editor;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;
    DesktopDriver m_desktop;

    qint32 appPid() const { return qint32(m_app->processId()); }
    qint32 editorPid() const { return qint32(m_editor->processId()); }

    void writeSettings(bool autocomplete, bool reminder)
    {
        QVERIFY(ApplicationUnderTest::writeSettings(m_server->url(), autocomplete, reminder));
    }

    // Mousepad with the text in a file, frontmost, its text view focused.
    void startEditor(const QString& text)
    {
        m_editor = Mousepad::open(m_files.filePath(QStringLiteral("%1.txt").arg(QTest::currentTestFunction())),
                                  text,
                                  {QStringLiteral("--disable-server")});
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == m_editor->processId(); }),
                 "mousepad never came up");
        QVERIFY2(waitFor([this, &text] { return textAreaValue(editorPid()).value_or(QString()) == text; }),
                 qPrintable(QStringLiteral("mousepad shows: ") + texts(editorPid()).join(QStringLiteral(" | "))));
    }

    enum class LeakCheck
    {
        atExit,
        off
    };

    // The application, ready once its tray icon is there (after the hotkey and the monitors).
    void startApp(LeakCheck leakCheck = LeakCheck::atExit)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (leakCheck == LeakCheck::off) {
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        }
        m_app = ApplicationUnderTest::start(environment, m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    // Settings as on a first start: the onboarding comes up.
    static void firstStart()
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/TavolinAI/settings.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        settings.insert(QStringLiteral("hasOnboardingFlowCompletedOnce"), false);
        QVERIFY(file.resize(0));
        file.write(QJsonDocument(settings).toJson());
    }

    // The process that owns the Secret Service name on the session bus.
    static qint64 keyringPid()
    {
        const QString reply = run(QStringLiteral("gdbus"),
                                  {QStringLiteral("call"),
                                   QStringLiteral("--session"),
                                   QStringLiteral("--dest"),
                                   QStringLiteral("org.freedesktop.DBus"),
                                   QStringLiteral("--object-path"),
                                   QStringLiteral("/org/freedesktop/DBus"),
                                   QStringLiteral("--method"),
                                   QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                                   QStringLiteral("org.freedesktop.secrets")});
        // "(uint32 1234,)"
        static const QRegularExpression number(QStringLiteral("uint32 (\\d+)"));
        const QRegularExpressionMatch match = number.match(reply);
        return match.hasMatch() ? match.captured(1).toLongLong() : 0;
    }

    static QByteArray readPrimary()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
        return xclip.waitForFinished(10000) ? xclip.readAllStandardOutput() : QByteArray();
    }

    bool panelIsFrontmost() const { return m_desktop.activeWindowPid() == m_app->processId(); }

    // What another client holds on the clipboard before the application is used: a text, an image, or
    // nothing. The target the test reads it back with, and the data.
    struct Clipboard
    {
        QString target;
        QByteArray data;
    };
    std::unique_ptr<QProcess> m_clipboardOwner;

    Clipboard offerClipboard(const QString& kind)
    {
        if (kind == QStringLiteral("empty")) {
            if (Barrier::clipboardOwner() != 0)
                QTest::qFail("the clipboard is not empty to begin with", __FILE__, __LINE__);
            return {};
        }
        Clipboard clipboard{QStringLiteral("UTF8_STRING"), kUserText};
        if (kind == QStringLiteral("image")) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(QColor(20, 140, 60));
            QBuffer buffer(&clipboard.data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            clipboard.target = QStringLiteral("image/png");
        }
        const QString path = m_files.filePath(QStringLiteral("clipboard"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(clipboard.data) != clipboard.data.size())
            QTest::qFail("the clipboard file could not be written", __FILE__, __LINE__);
        file.close();
        const quint32 before = Barrier::clipboardOwner();
        m_clipboardOwner = std::make_unique<QProcess>();
        // In the foreground, so that it ends with the test.
        m_clipboardOwner->start(QStringLiteral("xclip"),
                                {QStringLiteral("-quiet"),
                                 QStringLiteral("-selection"),
                                 QStringLiteral("clipboard"),
                                 QStringLiteral("-t"),
                                 clipboard.target,
                                 QStringLiteral("-i"),
                                 path});
        if (!waitFor([before] { return Barrier::clipboardOwner() != 0 && Barrier::clipboardOwner() != before; }))
            QTest::qFail("xclip did not take the clipboard", __FILE__, __LINE__);
        return clipboard;
    }

    static QByteArray readClipboard(const QString& target)
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"),
                     QStringLiteral("clipboard"),
                     QStringLiteral("-t"),
                     target,
                     QStringLiteral("-o")});
        return xclip.waitForFinished(10000) ? xclip.readAllStandardOutput() : QByteArray();
    }

    // After an insertion the clipboard holds again what it held before, once the editor has stopped asking
    // for the pasted text. Each read is one more request to the owner, so it is read again only once the
    // clipboard has changed hands since.
    static bool clipboardIsBack(const Clipboard& clipboard)
    {
        if (clipboard.target.isEmpty())
            return waitFor([] { return Barrier::clipboardOwner() == 0; });
        ClipboardWatch watch;
        QByteArray read;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int seen = watch.changes();
            read = readClipboard(clipboard.target);
            if (read == clipboard.data) {
                // The user's content, not a pasted text marked for clipboard managers.
                return !readClipboard(QStringLiteral("TARGETS")).contains("x-kde-passwordManagerHint");
            }
            if (!waitFor([&watch, seen] { return watch.changes() > seen; }))
                break;
        }
        qWarning() << "the clipboard holds" << read.left(80);
        return false;
    }

    static void addClipboardRows()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("clipboard with a text") << QStringLiteral("text");
        QTest::newRow("clipboard with an image") << QStringLiteral("image");
        QTest::newRow("empty clipboard") << QStringLiteral("empty");
    }

    // Hotkey up: the panel of the application takes the keyboard over the editor.
    void openPanel()
    {
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        QVERIFY2(waitFor([this] { return panelIsFrontmost(); }), "the prompt panel did not take the keyboard");
    }

    // Mousepad with the sentence selected and the panel opened over it, showing its quick actions; the
    // provider answers with the reply.
    void openPanelOnSentence(Reply reply)
    {
        writeSettings(false, false);
        startEditor(kSentence);
        startApp();
        if (QTest::currentTestFailed())
            return;
        DesktopDriver::keys(QStringLiteral("ctrl+a"));
        m_server->enqueue(std::move(reply));
        openPanel();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Fix spelling and grammar")); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
    }

    // As openPanelOnSentence, then "Fix spelling and grammar" chosen.
    void chooseFixSpelling(Reply reply)
    {
        openPanelOnSentence(std::move(reply));
        if (QTest::currentTestFailed())
            return;
        // Below the entry that asks about the selection.
        DesktopDriver::keys(QStringLiteral("Down"));
        DesktopDriver::keys(QStringLiteral("Return"));
    }

    // SIGTERM to the application: it ends normally, with 0 and no sanitizer report; how long that took.
    void terminateApp(qint64* quitMs)
    {
        ApplicationUnderTest::terminate(*m_app, m_appOutput, quitMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_appOutput.contains(QStringLiteral("runtime error")));
    }

    // The answer's actions shown, and the keys going to their list, not to the prompt field.
    void waitForAnswerActions()
    {
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Insert in")); }),
                 "the answer actions are not shown");
        QVERIFY2(waitFor([this] {
                     const QString role = focusedRole(appPid());
                     return !role.isEmpty() && role != QStringLiteral("AXTextField");
                 }),
                 "the list does not have the keyboard");
    }

    // Once the answer is shown, its insert entry chosen with the keyboard; the editor then holds it.
    void insertShownAnswer()
    {
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), kAnswer); }), "the answer is not shown");
        waitForAnswerActions();
        if (QTest::currentTestFailed())
            return;
        // The list takes keys once the answer has ended, which the panel does not show: keys that came
        // too early change nothing (the panel stays), and are pressed again.
        bool chosen = false;
        for (int attempt = 0; attempt < 10 && !chosen; ++attempt) {
            DesktopDriver::keys(QStringLiteral("Down"));
            DesktopDriver::keys(QStringLiteral("Down"));
            DesktopDriver::keys(QStringLiteral("Return"));
            chosen = waitFor([this] { return !panelIsFrontmost(); }, 2000);
        }
        QVERIFY2(chosen, "the insert entry was never chosen");

        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()) == kAnswer; }),
                 qPrintable(QStringLiteral("the editor holds: ") + textAreaValue(editorPid()).value_or("<nothing>")
                            + QStringLiteral("; the panel shows: ") + texts(appPid()).join(QStringLiteral(" | "))
                            + QStringLiteral("; focus: ") + focusedRole(appPid())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        ApplicationUnderTest::installReader();
    }

    void cleanupTestCase() { Platform::install({}); }

    void init()
    {
        m_server = std::make_unique<FixtureHttpServer>();
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        ApplicationUnderTest::stop(m_app);
        ApplicationUnderTest::stop(m_editor);
        ApplicationUnderTest::stop(m_clipboardOwner);
        m_server.reset();
    }

    void fixSpellingAndInsert_data() { addClipboardRows(); }

    void fixSpellingAndInsert()
    {
        QFETCH(QString, clipboard);
        const Clipboard before = offerClipboard(clipboard);
        if (QTest::currentTestFailed())
            return;
        const qsizetype asked = m_server->requests().size();
        chooseFixSpelling(ollamaAnswer(
            {QStringLiteral("This sentence"), QStringLiteral(" has a spelling"), QStringLiteral(" mistake.")}));
        if (QTest::currentTestFailed())
            return;

        QVERIFY(m_server->waitForRequests(int(asked) + 1, 20000));
        const QJsonArray messages = m_server->requests().constLast().json().value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("system"));
        QVERIFY(messages.at(0).toObject().value("content").toString().startsWith(
            QStringLiteral("Review the text for spelling and grammatical errors.")));
        QCOMPARE(messages.at(1).toObject().value("role").toString(), QStringLiteral("user"));
        QVERIFY(messages.at(1).toObject().value("content").toString().contains(kSentence));

        insertShownAnswer();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_desktop.activeWindowPid() == m_editor->processId());
        QVERIFY(clipboardIsBack(before));
    }

    // Quitting while the editor has not taken the pasted answer: the paste is given up at once, and the editor,
    // once it runs again, finds nothing to paste.
    void quitWhileAStoppedEditorHasNotTakenThePaste()
    {
        chooseFixSpelling(ollamaAnswer({kAnswer}));
        if (QTest::currentTestFailed())
            return;
        waitForAnswerActions();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::kill(pid_t(editorPid()), SIGSTOP), 0);
        const auto resumeEditor = qScopeGuard([this] { ::kill(pid_t(editorPid()), SIGCONT); });
        const QString pasted = QStringLiteral("AppleScript: PASTE result");
        bool chosen = false;
        for (int attempt = 0; attempt < 10 && !chosen; ++attempt) {
            DesktopDriver::keys(QStringLiteral("Down"));
            DesktopDriver::keys(QStringLiteral("Down"));
            DesktopDriver::keys(QStringLiteral("Return"));
            chosen = waitFor([this, &pasted] { return m_appOutput.contains(pasted); }, 3000);
        }
        QVERIFY2(chosen, "the answer was never pasted");

        qint64 quitMs = 0;
        terminateApp(&quitMs);
        if (QTest::currentTestFailed())
            return;
        // The paste's own bound is 5 s: well within that, also under the sanitizers on a loaded machine.
        QVERIFY2(quitMs < 2000, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));
        QVERIFY2(m_appOutput.contains(QStringLiteral("🔴 Quitting: a paste its application had not taken was given up")),
                 qPrintable(m_appOutput));

        // Once it runs again the editor handles the paste key it was sent: the sentinel typed after it shows
        // that it has, and nothing came before the sentinel.
        ::kill(pid_t(editorPid()), SIGCONT);
        // Typed only once the editor runs and has the keyboard again: keys sent before go wherever the
        // keyboard was while the application was ending.
        QVERIFY2(waitFor([this] {
                     return m_desktop.activeWindowPid() == m_editor->processId()
                         && textAreaValue(editorPid()).has_value();
                 }),
                 qPrintable(QStringLiteral("the window of process %1 is active").arg(m_desktop.activeWindowPid())));
        DesktopDriver::keys(QStringLiteral("End"));
        DesktopDriver::type(QStringLiteral("Z"));
        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()).value_or(QString()).endsWith('Z'); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence + QLatin1Char('Z')));
    }

    // Quitting while the keyring does not answer the store of a key being typed: the wait for it is bounded,
    // and the log names the key that was not saved, never what was typed.
    void quitWhileTheKeyringHoldsAKeyEdit()
    {
        writeSettings(false, false);
        if (QTest::currentTestFailed())
            return;
        firstStart();
        // The time to quit is the application's own, not the leak check's: after the onboarding's video,
        // matching GStreamer's one-time allocations to their suppressions takes 1-1.5 s, and GCC 12's leak
        // checker once crashed at this exit ("Tracer caught signal 11"). The cancelled keyring calls are
        // leak-checked in tst_SecretServiceKeychain.
        startApp(LeakCheck::off);
        if (QTest::currentTestFailed())
            return;
        // Return through the first pages up to the first key's field, once it has its stored value and the
        // keyboard.
        bool onKeyPage = false;
        for (int attempt = 0; attempt < 12 && !onKeyPage; ++attempt) {
            DesktopDriver::keys(QStringLiteral("Return"));
            onKeyPage = waitFor([this] { return focusedRole(appPid()) == QStringLiteral("AXTextField"); }, 3000);
        }
        QVERIFY2(onKeyPage, qPrintable(texts(appPid()).join(QStringLiteral(" | "))));

        const qint64 keyring = keyringPid();
        QVERIFY(keyring > 0);
        QCOMPARE(::kill(pid_t(keyring), SIGSTOP), 0);
        const auto resumeKeyring = qScopeGuard([keyring] { ::kill(pid_t(keyring), SIGCONT); });
        const QString typed = QStringLiteral("sk-typed-while-the-keyring-sleeps");
        const qint64 before = focusedCharacterCount(appPid()).value_or(0);
        DesktopDriver::type(typed);
        // In the (masked) field: every keystroke has been handled, so the store is under way.
        QVERIFY2(waitFor([this, &typed, before] { return focusedCharacterCount(appPid()) == before + typed.size(); }),
                 "the key was not typed");
        QVERIFY(!containsText(texts(appPid()), typed));

        qint64 quitMs = 0;
        terminateApp(&quitMs);
        if (QTest::currentTestFailed())
            return;
        // D-Bus alone would wait 25 s for the keyring; its share of the quit is 1 s and the rest took 0.4-0.7 s
        // under the sanitizers on a loaded machine.
        QVERIFY2(quitMs < 2000, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));
        QVERIFY2(m_appOutput.contains(QStringLiteral("the change to openAIAPIKey was not saved")),
                 qPrintable(m_appOutput));
        QVERIFY(!m_appOutput.contains(typed));
    }

    void providerFailureShowsTheErrorAndInsertsNothing()
    {
        const qsizetype before = m_server->requests().size();
        chooseFixSpelling(Reply::body(500, "application/json", R"({"error":"the model crashed"})"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_server->waitForRequests(int(before) + 1, 20000));
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Unreachable")); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        QVERIFY(panelIsFrontmost());
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence));

        // The hotkey again, while the panel has the keyboard, closes it.
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == m_editor->processId(); }),
                 "the panel did not close");
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(kSentence));
    }

    void secondStartShowsThePanelOfTheFirst()
    {
        writeSettings(false, false);
        startEditor(kSentence);
        startApp();
        if (QTest::currentTestFailed())
            return;
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(TAV_APP_BINARY), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(waitFor([this] { return panelIsFrontmost(); }), "the first copy did not show its panel");
        QCOMPARE(m_app->state(), QProcess::Running);
    }

    void autocompleteSuggestionAndTab_data() { addClipboardRows(); }

    void autocompleteSuggestionAndTab()
    {
        QFETCH(QString, clipboard);
        writeSettings(true, false);
        startEditor(QString());
        const Clipboard before = offerClipboard(clipboard);
        startApp();
        if (QTest::currentTestFailed())
            return;
        const QString suggestion = QStringLiteral("ld, how are you?");
        for (int i = 0; i < 32; ++i)
            m_server->enqueue(ollamaAnswer({suggestion}, 5));
        // Keys typed before the application follows the editor ask for nothing: a key that asks for a
        // suggestion shows that it does, and is taken back.
        QVERIFY2(ApplicationUnderTest::followEditor(*m_server), "no suggestion was asked for a typed key");
        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()).value_or(QStringLiteral("?")).isEmpty(); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        // The suggestion for the whole text typed: any shown before was for less, and its request is over.
        // It is asked for when a key goes up, with the text the editor shows then: the last key is held down
        // until the editor shows it, or a busy editor could still be behind the application's look at its
        // text. The server's repeat of a held key is off meanwhile.
        m_desktop.setAutoRepeat(false);
        const auto repeatAgain = qScopeGuard([this] { m_desktop.setAutoRepeat(true); });
        const auto typeLastKey = [this] {
            const int r = m_desktop.keyCode("r");
            m_desktop.key(r, true);
            const bool shown = waitFor([this] { return textAreaValue(editorPid()) == QStringLiteral("Hello wor"); });
            m_desktop.key(r, false);
            return shown;
        };
        const auto askedForAll = [this] {
            return !m_server->requests().isEmpty()
                && m_server->requests()
                       .constLast()
                       .json()
                       .value("messages")
                       .toArray()
                       .last()
                       .toObject()
                       .value("content")
                       .toString()
                == QStringLiteral("Hello wor");
        };
        const auto shown = [this, &suggestion] { return suggestionOnScreen(appPid(), suggestion); };
        // On a busy machine the editor may not answer the application within its bound, for the key or for
        // the caret report after it; the application then asks or shows nothing for it and says so in its
        // log, and the last key is typed again.
        const QString noAnswer = QStringLiteral("🔴 Accessibility: no answer to");
        DesktopDriver::type(QStringLiteral("Hello wo"));
        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()) == QStringLiteral("Hello wo"); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype unanswered = m_appOutput.count(noAnswer);
            QVERIFY2(typeLastKey(), qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
            const auto done = [&] { return askedForAll() && shown(); };
            if (!waitFor([&] { return done() || m_appOutput.count(noAnswer) > unanswered; }) || done())
                break;
            DesktopDriver::keys(QStringLiteral("BackSpace"));
            QVERIFY2(waitFor([this] { return textAreaValue(editorPid()) == QStringLiteral("Hello wo"); }),
                     qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        }
        QStringList asked;
        for (const FixtureHttpServer::Request& request : m_server->requests())
            asked.append(request.json().value("messages").toArray().last().toObject().value("content").toString());
        QVERIFY2(askedForAll(),
                 qPrintable(QStringLiteral("no suggestion was asked for the text typed, only for: ")
                            + asked.join(QStringLiteral(" | "))));
        QVERIFY2(shown(), "no suggestion is shown");
        // The overlay stands over the editor, near its caret.
        QVERIFY(
            !DesktopDriver::xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(appPid())}).isEmpty());
        QVERIFY(m_desktop.activeWindowPid() == m_editor->processId());

        // The Tab that accepts the suggestion is not typed into the editor.
        DesktopDriver::keys(QStringLiteral("Tab"));
        const QString accepted = QStringLiteral("Hello wor") + suggestion;
        QVERIFY2(waitFor([this, &suggestion] {
                     return textAreaValue(editorPid()).value_or(QString()).contains(suggestion);
                 }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        QCOMPARE(textAreaValue(editorPid()), std::optional<QString>(accepted));
        DesktopDriver::keys(QStringLiteral("ctrl+s"));
        const QString path = m_files.filePath(QStringLiteral("%1.txt").arg(QTest::currentTestFunction()));
        const auto savedText = [&path] {
            QFile saved(path);
            return saved.open(QIODevice::ReadOnly) ? QString::fromUtf8(saved.readAll()) : QString();
        };
        QVERIFY2(waitFor([&] { return savedText().startsWith(accepted); }), qPrintable(savedText()));
        QVERIFY(!savedText().contains(QLatin1Char('\t')));
        QVERIFY(clipboardIsBack(before));

        // No suggestion on show (dismissed, and the overlay gone): the Tab is the editor's.
        DesktopDriver::keys(QStringLiteral("Escape"));
        QVERIFY2(waitFor([this, &suggestion] { return !containsText(texts(appPid()), suggestion); }),
                 "the suggestion did not go");
        DesktopDriver::keys(QStringLiteral("Tab"));
        QVERIFY2(waitFor([this, &accepted] { return textAreaValue(editorPid()) == accepted + QLatin1Char('\t'); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
    }

    // Text selected with the mouse in the panel leaves the editor's selection alone: the answer replaces
    // the sentence the panel was opened on.
    void dragOverThePanelKeepsTheEditorsSelection()
    {
        openPanelOnSentence(ollamaAnswer({kAnswer}));
        if (QTest::currentTestFailed())
            return;
        std::optional<QRect> context;
        QVERIFY2(waitFor([this, &context] {
                     return (context = boundsOfText(appPid(), QStringLiteral("sentence has"))).has_value();
                 }),
                 "the panel does not show the selected text");
        // Over two of its words: a selection of the panel's own, unlike the editor's.
        m_desktop.drag(QPoint(context->left() + 1, context->center().y()),
                       QPoint(context->right() - 1, context->center().y()));

        // Chosen with the mouse too; the panel has handled the drag before this click.
        std::optional<QRect> action;
        QVERIFY(waitFor([this, &action] {
            return (action = frameOfText(appPid(), QStringLiteral("Fix spelling and grammar"))).has_value();
        }));
        const qsizetype asked = m_server->requests().size();
        m_desktop.click(action->center());
        QVERIFY2(m_server->waitForRequests(int(asked) + 1, 20000), qPrintable(texts(appPid()).join(" | ")));
        // The editor still holds the selection it had.
        QCOMPARE(QString::fromUtf8(readPrimary()), kSentence);

        // The answer replaces the sentence: nothing is appended to it.
        insertShownAnswer();
    }

    void panelPlacedAlikeAfterTheEditorRestarted()
    {
        writeSettings(false, false);
        startEditor(QString());
        startApp();
        if (QTest::currentTestFailed())
            return;
        openPanel();
        if (QTest::currentTestFailed())
            return;
        const QRect first = windowGeometry();
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == m_editor->processId(); }),
                 "the panel did not close");

        ApplicationUnderTest::stop(m_editor);
        startEditor(QString());
        openPanel();
        if (QTest::currentTestFailed())
            return;
        const QRect again = windowGeometry();
        QCOMPARE(again.topLeft(), first.topLeft());
        // Centred across the screen, with room below for the full height.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(qAbs(again.center().x() - screen.center().x()) <= 1 && again.top() > screen.top()
                     && again.top() + 650 <= screen.bottom() + 1,
                 qPrintable(QStringLiteral("the panel at %1,%2").arg(again.x()).arg(again.y())));
    }

    void reminderAfterReturn()
    {
        writeSettings(false, true);
        startEditor(QString());
        startApp();
        if (QTest::currentTestFailed())
            return;
        DesktopDriver::type(QStringLiteral("Hi"));
        DesktopDriver::keys(QStringLiteral("Return"));
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral(" to generate")); }),
                 "no reminder is shown");
        QVERIFY(m_desktop.activeWindowPid() == m_editor->processId());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
