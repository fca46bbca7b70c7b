// The built application's suggestions as a user meets them in two windows of mousepad, a second editor and
// an xterm: typed at a person's pace, the suggestion shows once typing pauses and Tab takes exactly it; a key
// asks only for the field of the window it went to, a shortcut never asks, Tab with a modifier (AltGr too)
// belongs to the editor or the window manager, a suggestion goes only into the window and the field it was
// made for, nothing of it shows over the prompt panel, and one made for a text the field no longer holds is
// dropped. Ollama is the loopback fixture server, whose log shows every text sent; keys go through xdotool
// and XTest, the editors' text is read back through AT-SPI.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "Mousepad.h"
#include "platform/Platform.h"
#include "support/ClipboardOwner.h"
#include "support/DesktopApplications.h"
#include "support/DesktopDriver.h"
#include "support/PersonKeyboard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace DesktopReader;

namespace {

const QString kSuggestion = QStringLiteral("ld, how are you?");

FixtureHttpServer::Reply ollamaAnswer(const QString& text, int delayMs = 5)
{
    return ApplicationUnderTest::ollamaAnswer({text}, delayMs);
}

// How often the text shows in all of the application's texts.
int occurrences(const QStringList& texts, const QString& wanted)
{
    int count = 0;
    for (const QString& text : texts)
        count += int(text.count(wanted));
    return count;
}

QString activeWindow()
{
    return DesktopDriver::xdotoolOutput({"getactivewindow"}).trimmed();
}

// The text of every request the server received, as the user message carries it.
QStringList askedTexts(const FixtureHttpServer& server)
{
    QStringList asked;
    for (const FixtureHttpServer::Request& request : server.requests())
        asked.append(request.json().value("messages").toArray().last().toObject().value("content").toString());
    return asked;
}

} // namespace

class TestSuggestionKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureHttpServer> m_server;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_editor;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QProcess> m_clipboardOwner;
    QString m_appOutput;
    DesktopDriver m_desktop;
    PersonKeyboard m_person;
    DesktopApplications m_others;
    bool m_layoutChanged = false;
    QElapsedTimer m_clock;
    qint64 m_lastRequestAt = 0;
    // The editor's two windows: the first file's, the second file's.
    QString m_first;
    QString m_second;

    qint32 appPid() const { return qint32(m_app->processId()); }
    qint32 editorPid() const { return qint32(m_editor->processId()); }

    void writeSettings() { QVERIFY(ApplicationUnderTest::writeSettings(m_server->url(), true)); }

    QString writeFile(const QString& name, const QString& text)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text.toUtf8());
        return path;
    }

    // One mousepad process with a window for each file; the first one active, its caret at the end.
    void startEditor(const QString& firstText, const QString& secondText)
    {
        const QString firstPath = m_files.filePath(QStringLiteral("first.txt"));
        const QString secondPath = writeFile(QStringLiteral("second.txt"), secondText);
        QVERIFY(!secondPath.isEmpty());
        m_editor = Mousepad::open(firstPath, firstText);
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return visibleWindowsOf(editorPid()).size() == 1; }), "mousepad never came up");
        m_first = visibleWindowsOf(editorPid()).constFirst();
        // The running mousepad opens the second file in a window of its own.
        QProcess second;
        second.setProcessEnvironment(Mousepad::environment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral("mousepad"), {QStringLiteral("--opening-mode=window"), secondPath});
        QVERIFY(second.waitForFinished(20000));
        QVERIFY2(waitFor([this] { return visibleWindowsOf(editorPid()).size() == 2; }), "no second window");
        for (const QString& window : visibleWindowsOf(editorPid())) {
            if (window != m_first)
                m_second = window;
        }
        QVERIFY2(waitFor([this, &firstText, &secondText] {
                     const QStringList shown = texts(editorPid());
                     return shown.contains(firstText) && shown.contains(secondText);
                 }),
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));
        activate(m_first);
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+End")));
    }

    // mousepad with one window on a file holding the text, in front, its caret at the end.
    void startMousepad(const QString& text)
    {
        m_editor = Mousepad::open(m_files.filePath(QStringLiteral("alone.txt")), text);
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return visibleWindowsOf(editorPid()).size() == 1; }), "mousepad never came up");
        m_first = visibleWindowsOf(editorPid()).constFirst();
        QVERIFY2(waitFor([this, &text] { return textAreaValue(editorPid()) == text; }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        typeAtTheEndOf(m_first, editorPid());
    }

    // A second editor, of another toolkit, on a file holding the text; its process and window.
    std::pair<qint32, QString> startSecondEditor(const QString& text)
    {
        const QString path = writeFile(QStringLiteral("second-editor.txt"), text);
        // It reopens the documents, and their unsaved changes, of an earlier start.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
             + QStringLiteral("/gnome-text-editor"))
            .removeRecursively();
        QProcess* editor = m_others.launch(QStringLiteral(TAV_SECOND_EDITOR), {path});
        if (!editor)
            return {};
        const auto pid = qint32(editor->processId());
        if (!waitFor([pid] { return !visibleWindowsOf(pid).isEmpty(); })
            || !waitFor([pid, &text] { return textAreaValue(pid) == text; }))
            return {};
        return {pid, visibleWindowsOf(pid).constFirst()};
    }

    // Typed at a person's pace into the field, then a pause: the suggestion shows, and the result of Tab.
    struct Pause
    {
        bool shown = false;
        // From the last key's release until the suggestion was seen on the screen.
        qint64 shownAfterMs = 0;
        qint64 askedAfterMs = 0;
        bool shownInTime() const { return shown && shownAfterMs <= 1000; }
    };
    Pause typeAndPause(const QString& text, const QString& suggestion)
    {
        Pause pause;
        if (!m_person.type(text))
            return pause;
        const qint64 typedAt = m_clock.elapsed() - m_person.msSinceLastKeyUp();
        pause.shown = waitFor([this, &suggestion] { return suggestionOnScreen(appPid(), suggestion); });
        pause.shownAfterMs = m_person.msSinceLastKeyUp();
        pause.askedAfterMs = m_lastRequestAt - typedAt;
        return pause;
    }

    void activate(const QString& window)
    {
        QVERIFY(DesktopDriver::xdotool({"windowactivate", "--sync", window}));
        QVERIFY2(waitFor([&window] { return activeWindow() == window; }), "the window did not come to the front");
    }

    // The window in front with its text taking the keys, the caret at the end: a key with a modifier may
    // have moved the keyboard elsewhere in the window (Ctrl+Tab leaves a text view).
    void typeAtTheEndOf(const QString& window) { typeAtTheEndOf(window, editorPid()); }
    void typeAtTheEndOf(const QString& window, qint32 pid)
    {
        activate(window);
        const QRect frame = windowGeometry(window);
        QVERIFY(!frame.isEmpty());
        m_desktop.click(frame.center());
        QVERIFY2(waitFor([pid] { return focusedRole(pid) == QStringLiteral("AXTextArea"); }),
                 qPrintable(focusedRole(pid)));
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+End")));
    }

    void startApp()
    {
        m_app = ApplicationUnderTest::start(QProcessEnvironment::systemEnvironment(), m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    // The text the last request asked a suggestion for.
    QString lastAsked() const
    {
        if (m_server->requests().isEmpty())
            return {};
        return m_server->requests()
            .constLast()
            .json()
            .value("messages")
            .toArray()
            .last()
            .toObject()
            .value("content")
            .toString();
    }

    // Types the key into the active window and waits for the suggestion asked for the text it makes.
    void askWith(const QString& key, const QString& fieldText)
    {
        m_server->enqueue(ollamaAnswer(kSuggestion));
        QVERIFY(DesktopDriver::type(key));
        QVERIFY2(waitFor([this, &fieldText] { return lastAsked() == fieldText; }),
                 qPrintable(QStringLiteral("last asked: ") + lastAsked()));
        QVERIFY2(waitFor([this] { return suggestionOnScreen(appPid(), kSuggestion); }), "no suggestion is shown");
    }

    // The application follows the editor once a typed key asks for a suggestion: the keys typed before
    // are taken back. Their requests find no reply: each later request is one typed key, answered by the
    // reply the test queues for it.
    void waitUntilFollowed(const QString& text)
    {
        QVERIFY2(ApplicationUnderTest::followEditor(*m_server), "no suggestion was asked for a typed key");
        QVERIFY2(waitFor([this, &text] { return texts(editorPid()).contains(text); }),
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));
    }

    // The application started over mousepad holding the text, and following it.
    void followMousepad(const QString& text)
    {
        writeSettings();
        startMousepad(text);
        if (QTest::currentTestFailed())
            return;
        startApp();
        if (QTest::currentTestFailed())
            return;
        waitUntilFollowed(text);
    }

    void setUpDesktop(const QString& firstText, const QString& secondText)
    {
        writeSettings();
        startEditor(firstText, secondText);
        if (QTest::currentTestFailed())
            return;
        startApp();
        if (QTest::currentTestFailed())
            return;
        waitUntilFollowed(firstText);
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
        m_clock.start();
        connect(
            m_server.get(), &FixtureHttpServer::requestReceived, this, [this] { m_lastRequestAt = m_clock.elapsed(); });
    }

    void cleanup()
    {
        if (std::exchange(m_layoutChanged, false))
            QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        m_others.stopAll();
        ApplicationUnderTest::stop(m_app);
        ApplicationUnderTest::stop(m_editor);
        ApplicationUnderTest::stop(m_clipboardOwner);
        m_server.reset();
    }

    void tabWithAModifier_data()
    {
        QTest::addColumn<QString>("keys");
        // The window typed in next: the second after the window manager's switch, else the first.
        QTest::addColumn<bool>("switches");
        QTest::newRow("Shift+Tab") << QStringLiteral("shift+Tab") << false;
        QTest::newRow("Alt+Tab") << QStringLiteral("alt+Tab") << true;
        QTest::newRow("Super+Tab") << QStringLiteral("super+Tab") << false;
        QTest::newRow("Ctrl+Tab") << QStringLiteral("ctrl+Tab") << false;
    }

    // With a suggestion on show, Tab with a modifier pastes it nowhere. Then a plain Tab accepts the next
    // one: the pastes run in order, so once that one is in, one pasted by the first key would be too.
    void tabWithAModifier()
    {
        QFETCH(QString, keys);
        QFETCH(bool, switches);
        const QString first = QStringLiteral("First hello wo");
        const QString second = QStringLiteral("Second hello wo");
        setUpDesktop(first, second);
        if (QTest::currentTestFailed())
            return;
        askWith(QStringLiteral("r"), first + QLatin1Char('r'));
        if (QTest::currentTestFailed())
            return;

        QVERIFY(DesktopDriver::keys(keys));
        if (switches) {
            QVERIFY2(waitFor([this] { return activeWindow() == m_second; }), "the window manager did not switch");
        }
        // Whatever the key did in the editor, the suggestion is gone with it.
        QVERIFY2(waitFor([this] { return occurrences(texts(appPid()), kSuggestion) == 0; }), "the suggestion stays");
        QVERIFY2(occurrences(texts(editorPid()), kSuggestion) == 0,
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));

        // The next suggestion, in the window now in front, with the caret where typing goes on.
        typeAtTheEndOf(switches ? m_second : m_first);
        if (QTest::currentTestFailed())
            return;
        const int asked = int(m_server->requests().size());
        m_server->enqueue(ollamaAnswer(kSuggestion));
        QVERIFY(DesktopDriver::type(QStringLiteral("Z")));
        QVERIFY2(m_server->waitForRequests(asked + 1, 20000), "nothing was asked for the key typed");
        QVERIFY2(waitFor([this] { return suggestionOnScreen(appPid(), kSuggestion); }), "no suggestion is shown");
        QVERIFY(DesktopDriver::keys(QStringLiteral("Tab")));
        QVERIFY2(waitFor([this] { return occurrences(texts(editorPid()), kSuggestion) > 0; }),
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));
        const QStringList after = texts(editorPid());
        QVERIFY2(occurrences(after, kSuggestion) == 1, qPrintable(after.join(QStringLiteral(" | "))));
        // In the window typed in, right after the key: the other file is as it was.
        QVERIFY2(occurrences(after, QStringLiteral("Z") + kSuggestion) == 1, qPrintable(after.join(" | ")));
        const QString other = switches ? first + QLatin1Char('r') : second;
        QVERIFY2(after.contains(other), qPrintable(after.join(QStringLiteral(" | "))));
    }

    // While the prompt panel is up nothing of the autocomplete shows over it, and what is typed into it asks
    // for nothing; once it is closed, typing in the editor asks again.
    void nothingOverThePromptPanel()
    {
        const QString first = QStringLiteral("First hello wo");
        setUpDesktop(first, QStringLiteral("Second"));
        if (QTest::currentTestFailed())
            return;
        askWith(QStringLiteral("r"), first + QLatin1Char('r'));
        if (QTest::currentTestFailed())
            return;

        // Opened as a second start of the application does (or its menu), without the hotkey's Return,
        // which would dismiss the suggestion anyway.
        QProcess secondStart;
        secondStart.setProcessChannelMode(QProcess::ForwardedChannels);
        secondStart.start(QStringLiteral(TAV_APP_BINARY), {});
        QVERIFY(secondStart.waitForFinished(20000));
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == appPid(); }), "the panel did not come up");
        QVERIFY2(waitFor([this] { return occurrences(texts(appPid()), kSuggestion) == 0; }),
                 "the suggestion shows over the panel");
        const int asked = int(m_server->requests().size());
        QVERIFY(DesktopDriver::type(QStringLiteral("qwe")));
        QVERIFY2(waitFor([this] { return occurrences(texts(appPid()), QStringLiteral("qwe")) > 0; }),
                 "the panel did not take the keys");
        QVERIFY(occurrences(texts(appPid()), kSuggestion) == 0);

        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+alt+Return")));
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == editorPid(); }), "the panel did not close");
        // The keys are followed in order: once the key typed in the editor has asked, any key typed in the
        // panel would have asked before it.
        m_server->enqueue(ollamaAnswer(kSuggestion));
        QVERIFY(DesktopDriver::type(QStringLiteral("Z")));
        QVERIFY2(waitFor([this] { return lastAsked().endsWith(QLatin1Char('Z')); }), qPrintable(lastAsked()));
        QCOMPARE(int(m_server->requests().size()), asked + 1);
    }

    // A paste while the suggestion is on its way: it comes back for a text the field no longer holds, and
    // is not shown (it would repeat or garble what is there now), nor pasted by a Tab.
    void aSuggestionForAChangedTextIsDropped()
    {
        const QString first = QStringLiteral("First hello wo");
        setUpDesktop(first, QStringLiteral("Second"));
        if (QTest::currentTestFailed())
            return;
        const QString pasted = QStringLiteral(" PASTED");
        const QString clipboardFile = writeFile(QStringLiteral("clipboard"), pasted);
        const quint32 owner = Barrier::clipboardOwner();
        m_clipboardOwner = std::make_unique<QProcess>();
        m_clipboardOwner->start(QStringLiteral("xclip"),
                                {QStringLiteral("-quiet"),
                                 QStringLiteral("-selection"),
                                 QStringLiteral("clipboard"),
                                 QStringLiteral("-i"),
                                 clipboardFile});
        QVERIFY2(waitFor([owner] { return Barrier::clipboardOwner() != 0 && Barrier::clipboardOwner() != owner; }),
                 "xclip did not take the clipboard");

        // Long enough to be sure of the paste first: the placeholder shows meanwhile.
        m_server->enqueue(ollamaAnswer(kSuggestion, 10000));
        const int asked = int(m_server->requests().size());
        QVERIFY(DesktopDriver::type(QStringLiteral("r")));
        QVERIFY2(waitFor([this] { return texts(appPid()).contains(QStringLiteral("...")); }), "nothing is loading");
        // Released in order, V before Ctrl (xdotool lets Ctrl go first).
        const int control = m_desktop.keyCode("Control_L");
        const int v = m_desktop.keyCode("v");
        QVERIFY(control && v);
        m_desktop.key(control, true);
        m_desktop.key(v, true);
        m_desktop.key(v, false);
        m_desktop.key(control, false);
        QVERIFY2(waitFor([this, &first, &pasted] { return texts(editorPid()).contains(first + 'r' + pasted); }),
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));

        QVERIFY2(waitFor([this] { return !texts(appPid()).contains(QStringLiteral("...")); }, 40000),
                 "the suggestion never came back");
        // The paste's keys asked for nothing (Ctrl is held when V goes up): the suggestion that came back is
        // the one asked before the paste.
        QCOMPARE(int(m_server->requests().size()), asked + 1);
        QVERIFY2(occurrences(texts(appPid()), kSuggestion) == 0, "the suggestion for the older text is shown");
        QVERIFY(DesktopDriver::keys(QStringLiteral("Tab")));
        QVERIFY2(waitFor([this, &first, &pasted] { return texts(editorPid()).contains(first + 'r' + pasted + '\t'); }),
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));
        QCOMPARE(occurrences(texts(editorPid()), kSuggestion), 0);
    }

    // A sentence typed at a person's pace, with pauses, in mousepad and in an editor of another toolkit:
    // after each pause the suggestion for the text the field then holds is at the caret within a second
    // (the server answers at once), and Tab leaves exactly the text and the suggestion.
    void suggestionsShowOnceTypingPauses()
    {
        const QString start = QStringLiteral("Dear Anna,");
        followMousepad(start);
        if (QTest::currentTestFailed())
            return;
        const auto [secondPid, secondWindow] = startSecondEditor(start);
        QVERIFY2(secondPid, "the second editor did not come up");
        const QString suggestion = QStringLiteral(" and so on");
        for (int i = 0; i < 400; ++i)
            m_server->enqueue(ollamaAnswer(suggestion));

        const QStringList pieces{QStringLiteral(" Thank"),
                                 QStringLiteral("s for"),
                                 QStringLiteral(" your"),
                                 QStringLiteral(" lett"),
                                 QStringLiteral("er ab"),
                                 QStringLiteral("out t"),
                                 QStringLiteral("he me"),
                                 QStringLiteral("eting"),
                                 QStringLiteral(" next"),
                                 QStringLiteral(" week")};
        int inTime = 0;
        QStringList late;
        for (const auto& [pid, window] : {std::pair(editorPid(), m_first), std::pair(secondPid, secondWindow)}) {
            typeAtTheEndOf(window, pid);
            if (QTest::currentTestFailed())
                return;
            for (const QString& piece : pieces) {
                const QString before = textAreaValue(pid).value_or(QString());
                const Pause pause = typeAndPause(piece, suggestion);
                QVERIFY2(pause.shown,
                         qPrintable(QStringLiteral("no suggestion after \"%1\"; asked for: %2")
                                        .arg(before + piece, askedTexts(*m_server).join(QStringLiteral(" | ")))));
                if (pause.shownInTime())
                    ++inTime;
                else
                    late.append(QStringLiteral("%1 ms (asked at %2 ms) after \"%3\"")
                                    .arg(pause.shownAfterMs)
                                    .arg(pause.askedAfterMs)
                                    .arg(before + piece));
                QVERIFY(m_person.press("Tab"));
                const QString accepted = before + piece + suggestion;
                QVERIFY2(
                    waitFor([pid = pid, &accepted] { return textAreaValue(pid) == accepted; }),
                    qPrintable(textAreaValue(pid).value_or("<nothing>") + QStringLiteral(" instead of ") + accepted));
            }
        }
        QVERIFY2(inTime >= 19, qPrintable(QStringLiteral("shown later than a second after: ") + late.join(" | ")));
    }

    // Typed in mousepad, then in an xterm (a program reading what is typed) and in another editor: no request
    // carries mousepad's text, and the xterm's program receives exactly what was typed there, Tab included.
    void onlyTheFieldInFrontIsAskedFor()
    {
        const QString start = QStringLiteral("Notes:");
        followMousepad(start);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 100; ++i)
            m_server->enqueue(ollamaAnswer(kSuggestion));
        const QString secret = QStringLiteral("SECOND PRIVATE NOTE");
        QVERIFY(m_person.type(QStringLiteral(" ") + secret));
        QVERIFY2(waitFor([this, &secret] { return lastAsked().contains(secret); }), qPrintable(lastAsked()));
        QVERIFY(m_person.press("Escape"));
        const qsizetype fromMousepad = m_server->requests().size();

        const QString typedFile = m_files.filePath(QStringLiteral("typed-in-xterm"));
        QProcess* xterm = m_others.launch(QStringLiteral("xterm"),
                                          {QStringLiteral("-e"),
                                           QStringLiteral("sh"),
                                           QStringLiteral("-c"),
                                           QStringLiteral("cat > '%1'").arg(typedFile)});
        QVERIFY(xterm);
        const auto xtermPid = qint64(xterm->processId());
        QVERIFY2(waitFor([xtermPid] { return !visibleWindowsOf(xtermPid).isEmpty(); }), "no xterm");
        activate(visibleWindowsOf(xtermPid).constFirst());
        QVERIFY(m_person.type(QStringLiteral("xyz")));
        QVERIFY(m_person.press("Tab"));
        QVERIFY(m_person.press("Return"));
        const auto typed = [&typedFile] {
            QFile file(typedFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QVERIFY2(waitFor([&typed] { return typed().endsWith(QLatin1Char('\n')); }), qPrintable(typed()));

        const auto [secondPid, secondWindow] = startSecondEditor(QStringLiteral("Other:"));
        QVERIFY2(secondPid, "the second editor did not come up");
        typeAtTheEndOf(secondWindow, secondPid);
        if (QTest::currentTestFailed())
            return;
        // Keys are followed in order: once the key typed here has asked, every key before it has.
        QVERIFY(m_person.type(QStringLiteral(" hi")));
        QVERIFY2(waitFor([this] { return lastAsked() == QStringLiteral("Other: hi"); }), qPrintable(lastAsked()));

        const QStringList asked = askedTexts(*m_server).mid(fromMousepad);
        QVERIFY2(std::none_of(
                     asked.cbegin(), asked.cend(), [&secret](const QString& text) { return text.contains(secret); }),
                 qPrintable(asked.join(QStringLiteral(" | "))));
        QCOMPARE(typed(), QStringLiteral("xyz\t\n"));
    }

    // Ctrl, Alt and Super shortcuts, the modifier let go after the key or before it: no request. A key typed
    // alone afterwards asks, and its request comes after any a shortcut made.
    void shortcutsAskNothing()
    {
        const QString start = QStringLiteral("Draft");
        followMousepad(start);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 40; ++i)
            m_server->enqueue(ollamaAnswer(kSuggestion));
        const qsizetype before = m_server->requests().size();
        const QList<std::pair<const char*, const char*>> shortcuts{
            {"Control_L", "s"}, {"Control_L", "c"}, {"Alt_L", "z"}, {"Super_L", "z"}};
        for (const auto& [modifier, key] : shortcuts) {
            for (const bool modifierUpFirst : {true, false})
                QVERIFY(m_person.shortcut({QString::fromLatin1(modifier)}, key, modifierUpFirst));
        }
        QVERIFY(m_person.type(QStringLiteral("q")));
        QVERIFY2(waitFor([this] { return lastAsked().endsWith(QLatin1Char('q')); }), qPrintable(lastAsked()));
        QVERIFY2(m_server->requests().size() == before + 1,
                 qPrintable(askedTexts(*m_server).mid(before).join(QStringLiteral(" | "))));
    }

    // On a German keyboard AltGr+Tab is Tab with a modifier: it takes nothing. Caps Lock and Num Lock are
    // not modifiers: the plain Tab with either on takes the suggestion on show.
    void altGrTabTakesNothingTheLocksDoNotMatter()
    {
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
        m_layoutChanged = true;
        const QString start = QStringLiteral("hallo");
        followMousepad(start);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 100; ++i)
            m_server->enqueue(ollamaAnswer(kSuggestion));
        QVERIFY(typeAndPause(QStringLiteral(" welt"), kSuggestion).shown);
        QVERIFY(m_person.shortcut({QStringLiteral("ISO_Level3_Shift")}, "Tab", false));
        // The pastes run in order: once the next suggestion is in, one pasted by AltGr+Tab would be too.
        QVERIFY(typeAndPause(QStringLiteral("Z"), kSuggestion).shown);
        QVERIFY(m_person.press("Tab"));
        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()).value_or(QString()).endsWith("Z" + kSuggestion); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        QCOMPARE(occurrences({textAreaValue(editorPid()).value_or(QString())}, kSuggestion), 1);

        for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
            QVERIFY(m_person.press(lock));
            const QString before = textAreaValue(editorPid()).value_or(QString());
            QVERIFY(typeAndPause(QStringLiteral("ab"), kSuggestion).shown);
            QVERIFY(m_person.press("Tab"));
            QVERIFY(m_person.press(lock));
            const QString typed = qstrcmp(lock, "Caps_Lock") == 0 ? QStringLiteral("AB") : QStringLiteral("ab");
            QVERIFY2(waitFor([&] { return textAreaValue(editorPid()) == before + typed + kSuggestion; }),
                     qPrintable(lock + QStringLiteral(": ") + textAreaValue(editorPid()).value_or("<nothing>")));
        }
    }

    // Ctrl+F moves the keyboard to mousepad's search field: the suggestion on show goes, and a Tab there puts
    // nothing in.
    void theSearchFieldGetsNoSuggestion()
    {
        const QString start = QStringLiteral("Search me");
        followMousepad(start);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 100; ++i)
            m_server->enqueue(ollamaAnswer(kSuggestion));
        QVERIFY(typeAndPause(QStringLiteral(" now"), kSuggestion).shown);
        QVERIFY(m_person.shortcut({QStringLiteral("Control_L")}, "f", false));
        QVERIFY2(waitFor([this] { return focusedRole(editorPid()) == QStringLiteral("AXTextField"); }),
                 qPrintable(focusedRole(editorPid())));
        QVERIFY2(waitFor([this] { return !suggestionOnScreen(appPid(), kSuggestion); }),
                 qPrintable(QStringLiteral("the suggestion stays on show: ") + texts(appPid()).join(" | ")));
        QVERIFY(m_person.press("Tab"));

        // The pastes run in order: once the next suggestion is in the document, one pasted by that Tab would
        // be in the search field.
        typeAtTheEndOf(m_first);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(typeAndPause(QStringLiteral("Z"), kSuggestion).shown);
        QVERIFY(m_person.press("Tab"));
        QVERIFY2(waitFor([this] { return textAreaValue(editorPid()).value_or(QString()).endsWith("Z" + kSuggestion); }),
                 qPrintable(textAreaValue(editorPid()).value_or("<nothing>")));
        QVERIFY2(occurrences(texts(editorPid()), kSuggestion) == 1,
                 qPrintable(texts(editorPid()).join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestSuggestionKeys)
#include "tst_SuggestionKeys.moc"
