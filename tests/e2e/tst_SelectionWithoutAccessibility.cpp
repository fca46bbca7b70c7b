// The selection of applications that accessibility does not answer for, read by the built application with
// its panel up: xterm, a Tk text widget, mousepad without its accessibility bridge and Chromium started as
// users start it. Also a stopped editor, whose busy retries end with the panel. One start of the
// application for all of them; the loopback fixture server stands in for Ollama and records the requests.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "platform/EventMonitors.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11EventMonitors.h"
#include "support/DesktopApplications.h"
#include "support/DesktopDriver.h"
#include "support/PersonKeyboard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <signal.h>

using namespace DesktopReader;

namespace {

const QString kAnswer = QStringLiteral("A corrected sentence from the model.");
// Chromium and LibreOffice-sized start-ups beside other desktops on a loaded machine.
constexpr int slowStartMs = 60000;
// The virtual key code of the C key (what a copy keystroke presses) and of F12 (the test's sentinel).
constexpr int keyCodeC = 8;
constexpr int keyCodeF12 = 111;

FixtureHttpServer::Reply ollamaAnswer()
{
    return ApplicationUnderTest::ollamaAnswer({kAnswer}, 20);
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tk does not name its process on its window (_NET_WM_PID): it is told by its title.
bool tkInFront()
{
    return activeWindowName() == QStringLiteral("TavTk");
}

// Clicks of the first button at the point of the window, repeated.
bool clickIn(const QString& window, int x, int y, int repeat)
{
    return DesktopDriver::xdotool({QStringLiteral("mousemove"),
                                   QStringLiteral("--window"),
                                   window,
                                   QString::number(x),
                                   QString::number(y),
                                   QStringLiteral("click"),
                                   QStringLiteral("--repeat"),
                                   QString::number(repeat),
                                   QStringLiteral("1")});
}

} // namespace

class TestSelectionWithoutAccessibility : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    QTemporaryDir m_files;
    DesktopApplications m_applications;
    DesktopDriver m_desktop;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;
    qint64 m_stopped = 0;

    qint32 appPid() const { return qint32(m_app->processId()); }
    bool panelIsFrontmost() const { return m_desktop.activeWindowPid() == m_app->processId(); }

    QString writeFile(const QString& name, const QByteArray& contents)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
            return {};
        return path;
    }

    void writeSettings() { QVERIFY(ApplicationUnderTest::writeSettings(m_server.url(), false)); }

    // The program's window in front.
    void waitInFront(QProcess* process, int timeoutMs = 20000)
    {
        QVERIFY(process);
        QVERIFY2(waitFor([this, process] { return m_desktop.activeWindowPid() == process->processId(); }, timeoutMs),
                 qPrintable(process->program() + QStringLiteral(" never came to the front")));
    }

    void pressHotkey() { QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"))); }

    void openPanel()
    {
        pressHotkey();
        QVERIFY2(waitFor([this] { return panelIsFrontmost(); }), "the prompt panel did not take the keyboard");
    }

    // The hotkey again: the panel closes and the application it was opened over has the keyboard again.
    void closePanel(QProcess* application)
    {
        pressHotkey();
        QVERIFY2(waitFor([this, application] { return m_desktop.activeWindowPid() == application->processId(); }),
                 "the panel did not give the keyboard back");
    }

    void panelShows(const QString& text)
    {
        QVERIFY2(waitFor([this, &text] { return containsText(texts(appPid()), text); }),
                 qPrintable(QStringLiteral("the panel shows: ") + texts(appPid()).join(QStringLiteral(" | "))));
    }

    // With the selection as the panel's context, "Fix spelling and grammar" chosen: its request carries it.
    void fixSpellingOf(const QString& selection)
    {
        panelShows(QStringLiteral("Fix spelling and grammar"));
        if (QTest::currentTestFailed())
            return;
        const qsizetype asked = m_server.requests().size();
        m_server.enqueue(ollamaAnswer());
        QVERIFY(DesktopDriver::keys(QStringLiteral("Down")));
        QVERIFY(DesktopDriver::keys(QStringLiteral("Return")));
        QVERIFY(m_server.waitForRequests(int(asked) + 1, 20000));
        const QJsonArray messages = m_server.requests().constLast().json().value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.at(1).toObject().value("content").toString().contains(selection),
                 qPrintable(messages.at(1).toObject().value("content").toString()));
    }

    // Once the answer is shown, its insert entry chosen with the keyboard: the panel closes to paste it.
    void insertShownAnswer()
    {
        panelShows(kAnswer);
        panelShows(QStringLiteral("Insert in"));
        if (QTest::currentTestFailed())
            return;
        // The list takes keys once the answer has ended: keys that came too early change nothing.
        bool chosen = false;
        for (int attempt = 0; attempt < 10 && !chosen; ++attempt) {
            QVERIFY(DesktopDriver::keys(QStringLiteral("Down")));
            QVERIFY(DesktopDriver::keys(QStringLiteral("Down")));
            QVERIFY(DesktopDriver::keys(QStringLiteral("Return")));
            chosen = waitFor([this] { return !panelIsFrontmost(); }, 2000);
        }
        QVERIFY2(chosen, "the insert entry was never chosen");
    }

    // Mousepad with the text in a file; DesktopApplications starts it in the test's environment.
    QProcess* startMousepad(const QString& text, bool withAccessibility)
    {
        const QString path = writeFile(QStringLiteral("%1.txt").arg(QTest::currentTestFunction()), text.toUtf8());
        if (!withAccessibility)
            qputenv("NO_AT_BRIDGE", "1");
        QProcess* editor =
            m_applications.launch(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), path});
        qunsetenv("NO_AT_BRIDGE");
        return editor;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.listen());
        ApplicationUnderTest::installReader();
        writeSettings();
        // Settings in memory: a stopped mousepad leaves no session to restore for the next one.
        qputenv("GSETTINGS_BACKEND", "memory");
        m_app = ApplicationUnderTest::start(QProcessEnvironment::systemEnvironment(), m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    void cleanupTestCase()
    {
        if (m_app) {
            m_app->terminate();
            QVERIFY(m_app->waitForFinished(20000));
            QVERIFY(!m_appOutput.contains(QStringLiteral("Sanitizer")));
            QVERIFY(!m_appOutput.contains(QStringLiteral("runtime error")));
        }
        Platform::install({});
    }

    void cleanup()
    {
        if (m_stopped)
            ::kill(pid_t(m_stopped), SIGCONT);
        m_stopped = 0;
        if (m_app && panelIsFrontmost())
            pressHotkey();
        m_applications.stopAll();
    }

    // A line triple-clicked in xterm reaches the request, and the shell's command goes on reading.
    void xtermLine()
    {
        const QString lineFile = m_files.filePath(QStringLiteral("xterm-line"));
        const QString shell = QStringLiteral("printf 'hello wrold from xterm\\n'; IFS= read -r line; "
                                             "printf %s \"$line\" > '%1'; sleep infinity")
                                  .arg(lineFile);
        QProcess* xterm = m_applications.launch(QStringLiteral("xterm"),
                                                {QStringLiteral("-T"),
                                                 QStringLiteral("TavTerm"),
                                                 QStringLiteral("-e"),
                                                 QStringLiteral("bash"),
                                                 QStringLiteral("--norc"),
                                                 QStringLiteral("--noprofile"),
                                                 QStringLiteral("-c"),
                                                 shell});
        waitInFront(xterm);
        if (QTest::currentTestFailed())
            return;
        const QString window = QString::number(m_desktop.activeWindow());
        QVERIFY(waitFor([&window] {
            return clickIn(window, 12, 8, 3) && primarySelection().startsWith(QStringLiteral("hello wrold from xterm"));
        }));

        openPanel();
        if (QTest::currentTestFailed())
            return;
        fixSpellingOf(QStringLiteral("hello wrold from xterm"));
        if (QTest::currentTestFailed())
            return;
        panelShows(kAnswer);
        closePanel(xterm);
        if (QTest::currentTestFailed())
            return;
        // The shell reads our line: its command was not interrupted, and no key of ours went before.
        QVERIFY(DesktopDriver::type(QStringLiteral("z\n")));
        QVERIFY2(waitFor([&lineFile] { return fileText(lineFile) == QStringLiteral("z"); }),
                 qPrintable(QStringLiteral("the shell read: ") + fileText(lineFile)));
        QCOMPARE(xterm->state(), QProcess::Running);
    }

    void tkText_data()
    {
        QTest::addColumn<bool>("exported");
        QTest::newRow("selection exported as PRIMARY") << true;
        QTest::newRow("selection kept from PRIMARY: copied") << false;
    }

    // A Tk text widget: its selection reaches the request, and the answer is pasted into it.
    void tkText()
    {
        QFETCH(bool, exported);
        const QString sentence = QStringLiteral("Ths tk sentence has a speling mistake.");
        const QString contents = m_files.filePath(QStringLiteral("tk-contents"));
        const QString script = QStringLiteral("wm title . TavTk\n"
                                              "text .t -exportselection %1\n"
                                              "pack .t\n"
                                              ".t insert 1.0 {%2}\n"
                                              ".t tag add sel 1.0 end-1c\n"
                                              "focus -force .t\n"
                                              // The widget's text where the test can read it: Tk has no accessibility.
                                              "proc dump {} {\n"
                                              "    set f [open {%3} w]\n"
                                              "    puts -nonewline $f [.t get 1.0 end-1c]\n"
                                              "    close $f\n"
                                              "    after 100 dump\n"
                                              "}\n"
                                              "dump\n")
                                   .arg(exported ? 1 : 0)
                                   .arg(sentence, contents);
        const QString path = writeFile(QStringLiteral("text.tcl"), script.toUtf8());
        QVERIFY(!path.isEmpty());
        QVERIFY(m_applications.launch(QStringLiteral("wish"), {path}));
        QVERIFY2(waitFor(tkInFront), "the Tk window never came to the front");
        QVERIFY(waitFor([&contents, &sentence] { return fileText(contents) == sentence; }));
        if (exported)
            QVERIFY(waitFor([&sentence] { return primarySelection() == sentence; }));
        else
            QVERIFY(primarySelection() != sentence);

        openPanel();
        if (QTest::currentTestFailed())
            return;
        fixSpellingOf(sentence);
        if (QTest::currentTestFailed())
            return;
        insertShownAnswer();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([&contents] { return fileText(contents).contains(kAnswer); }),
                 qPrintable(QStringLiteral("the widget holds: ") + fileText(contents)));
        QVERIFY(tkInFront());
    }

    // The hotkey pressed twice quickly over Tk, whose selection only a copy reads: the second press comes
    // while the copy keystroke waits to go, and no keystroke goes after the panel has closed. The panel opened once
    // more then copies once, after the first read's sequence is over: one copy keystroke in all.
    void hotkeyTwiceQuicklySendsNoCopyAfterThePanelCloses()
    {
        X11EventMonitors monitors;
        QList<int> keysDown;
        const auto token = monitors.addGlobalMonitorForEvents(
            EventMask::keyDown, [&keysDown](const MonitoredEvent& event) { keysDown.append(event.keyCode); });
        QVERIFY(token);
        const QString script = QStringLiteral("wm title . TavTk\n"
                                              "text .t -exportselection 0\n"
                                              "pack .t\n"
                                              ".t insert 1.0 {first second third}\n"
                                              ".t tag add sel 1.6 1.12\n"
                                              "focus -force .t\n");
        const QString path = writeFile(QStringLiteral("twice.tcl"), script.toUtf8());
        QVERIFY(!path.isEmpty());
        QVERIFY(m_applications.launch(QStringLiteral("wish"), {path}));
        QVERIFY2(waitFor(tkInFront), "the Tk window never came to the front");

        const qsizetype before = m_appOutput.size();
        const int control = m_desktop.keyCode("Control_L");
        const int alt = m_desktop.keyCode("Alt_L");
        const int enter = m_desktop.keyCode("Return");
        QVERIFY(control && alt && enter);
        const unsigned long tkWindow = m_desktop.activeWindow();
        // Held briefly: the hotkey acts on the release, and the second release must come before the copy
        // keystroke's tenth of a second has passed.
        const auto tap = [this, enter] {
            m_desktop.key(enter, true);
            PersonKeyboard::wait(20);
            m_desktop.key(enter, false);
            m_desktop.sync();
        };
        // Ctrl+Alt held, Return tapped twice: the second tap as soon as the panel has lent the keyboard to Tk
        // for the copy keystroke, which then waits a tenth of a second before it is sent.
        m_desktop.key(control, true);
        PersonKeyboard::wait(80);
        m_desktop.key(alt, true);
        PersonKeyboard::wait(80);
        tap();
        QVERIFY2(waitFor([this, tkWindow] { return m_desktop.activeWindow() != tkWindow; }), "the panel never opened");
        QVERIFY2(waitFor([this, tkWindow] { return m_desktop.activeWindow() == tkWindow; }),
                 "the keyboard was never lent to Tk");
        tap();
        PersonKeyboard::wait(60);
        m_desktop.key(alt, false);
        m_desktop.key(control, false);
        m_desktop.sync();
        QVERIFY2(waitFor([this, before] {
                     return m_appOutput.indexOf(QStringLiteral("Activation state did change: deactivated"), before)
                         >= 0;
                 }),
                 "the second press did not close the panel");

        // Queued after the first read: its copy keystroke comes once that read's sequence is over.
        openPanel();
        if (QTest::currentTestFailed())
            return;
        panelShows(QStringLiteral("second"));
        pressHotkey();
        QVERIFY2(waitFor(tkInFront), "the panel did not give the keyboard back");
        QVERIFY(DesktopDriver::keys(QStringLiteral("F12")));
        QVERIFY(waitFor([&keysDown] { return keysDown.contains(keyCodeF12); }));
        QCOMPARE(keysDown.count(keyCodeC), 1);
        monitors.removeMonitor(*token);
    }

    // Tk in front of an editor that keeps its whole text selected: the editor's text reaches neither the
    // panel nor a request; a word selected in Tk does.
    void tkBeforeAnEditorWithASelection()
    {
        const QString secret = QStringLiteral("SECRET2 from mousepad");
        QProcess* editor = startMousepad(secret, true);
        waitInFront(editor);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor(
            [editor, &secret] { return textAreaValue(qint32(editor->processId())).value_or(QString()) == secret; }));
        QVERIFY(waitFor(
            [&secret] { return DesktopDriver::keys(QStringLiteral("ctrl+a")) && primarySelection() == secret; }));
        const QString path = writeFile(QStringLiteral("before-editor.tcl"),
                                       QByteArrayLiteral("wm title . TavTk\n"
                                                         "text .t\n"
                                                         "pack .t\n"
                                                         ".t insert 1.0 {alpha tkword omega}\n"
                                                         "focus -force .t\n"));
        QVERIFY(!path.isEmpty());
        QVERIFY(m_applications.launch(QStringLiteral("wish"), {path}));
        QVERIFY2(waitFor(tkInFront), "the Tk window never came to the front");

        const qsizetype before = m_appOutput.size();
        openPanel();
        if (QTest::currentTestFailed())
            return;
        // Nothing selected in Tk: the read ends with a copy into Tk, which brings nothing.
        QVERIFY2(waitFor([this, before] {
                     return m_appOutput.indexOf(QStringLiteral("🟡 AppleScript: COPY result"), before) >= 0;
                 }),
                 qPrintable(QStringLiteral("the panel shows: ") + texts(appPid()).join(QStringLiteral(" | "))));
        QVERIFY(!containsText(texts(appPid()), QStringLiteral("SECRET2")));
        const qsizetype asked = m_server.requests().size();
        m_server.enqueue(ollamaAnswer());
        QVERIFY(DesktopDriver::type(QStringLiteral("hello")));
        QVERIFY(DesktopDriver::keys(QStringLiteral("Return")));
        QVERIFY(m_server.waitForRequests(int(asked) + 1, 20000));
        const QByteArray request = QJsonDocument(m_server.requests().constLast().json()).toJson();
        QVERIFY2(request.contains("hello") && !request.contains("SECRET2"), request.constData());
        panelShows(kAnswer);
        pressHotkey();
        QVERIFY2(waitFor(tkInFront), "the panel did not give the keyboard back");

        // A word double-clicked in Tk.
        const QString window = QString::number(m_desktop.activeWindow());
        QVERIFY(
            waitFor([&window] { return clickIn(window, 60, 8, 2) && primarySelection() == QStringLiteral("tkword"); }));
        openPanel();
        if (QTest::currentTestFailed())
            return;
        fixSpellingOf(QStringLiteral("tkword"));
        if (QTest::currentTestFailed())
            return;
        panelShows(kAnswer);
        pressHotkey();
        QVERIFY2(waitFor(tkInFront), "the panel did not give the keyboard back");
    }

    // Mousepad without its accessibility bridge: the selection reaches the panel.
    void editorWithoutAccessibility()
    {
        const QString sentence = QStringLiteral("Mousepad without its bridge selected this.");
        QProcess* editor = startMousepad(sentence, false);
        waitInFront(editor);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor(
            [&sentence] { return DesktopDriver::keys(QStringLiteral("ctrl+a")) && primarySelection() == sentence; }));
        openPanel();
        if (QTest::currentTestFailed())
            return;
        panelShows(sentence);
        closePanel(editor);
    }

    // Chromium started without the switch that turns its page accessibility on: the selection of a
    // textarea reaches the panel.
    void browserWithoutAccessibility()
    {
        const QString sentence = QStringLiteral("Chromium shows this sentence in a textarea.");
        const QString page =
            writeFile(QStringLiteral("page.html"),
                      QStringLiteral("<!doctype html><html><head><title>ready</title></head><body>"
                                     "<textarea id=\"field\" rows=\"6\" cols=\"50\" autofocus>%1</textarea>"
                                     "<script>document.getElementById('field').focus();</script></body></html>")
                          .arg(sentence)
                          .toUtf8());
        QVERIFY(!page.isEmpty());
        QProcess* browser =
            m_applications.launch(QStringLiteral("chromium"),
                                  {QStringLiteral("--no-sandbox"),
                                   QStringLiteral("--user-data-dir=") + m_files.filePath(QStringLiteral("profile")),
                                   QStringLiteral("--no-first-run"),
                                   QStringLiteral("--no-default-browser-check"),
                                   QStringLiteral("--disable-gpu"),
                                   QStringLiteral("--password-store=basic"),
                                   QUrl::fromLocalFile(page).toString()});
        waitInFront(browser, slowStartMs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([] { return activeWindowName().startsWith(QStringLiteral("ready")); }, slowStartMs));
        QVERIFY(waitFor(
            [&sentence] { return DesktopDriver::keys(QStringLiteral("ctrl+a")) && primarySelection() == sentence; }));
        openPanel();
        if (QTest::currentTestFailed())
            return;
        panelShows(sentence);
        closePanel(browser);
    }

    // A stopped editor keeps its selection from being read; the panel opened and closed at once: no
    // keystroke reaches any window afterwards (the copy keystroke, 15 s on, used to).
    void stoppedEditorGetsNoKeystroke()
    {
        X11EventMonitors monitors;
        QList<int> keysDown;
        const auto token = monitors.addGlobalMonitorForEvents(
            EventMask::keyDown, [&keysDown](const MonitoredEvent& event) { keysDown.append(event.keyCode); });
        QVERIFY(token);
        const QString sentence = QStringLiteral("The stopped editor's sentence.");
        QProcess* editor = startMousepad(sentence, true);
        waitInFront(editor);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([this, editor, &sentence] {
            return textAreaValue(qint32(editor->processId())).value_or(QString()) == sentence;
        }));
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+a")));
        m_stopped = editor->processId();
        QCOMPARE(::kill(pid_t(m_stopped), SIGSTOP), 0);

        openPanel();
        if (QTest::currentTestFailed())
            return;
        closePanel(editor);
        if (QTest::currentTestFailed())
            return;
        const qsizetype closedAt = m_appOutput.lastIndexOf(QStringLiteral("Activation state did change: deactivated"));
        QVERIFY(closedAt >= 0);
        QVERIFY2(waitFor([this, closedAt] {
                     return m_appOutput.indexOf(QStringLiteral("🟡 Selection: no longer asked for, the read ends"),
                                                closedAt)
                         >= 0;
                 }),
                 "the reads of the stopped editor did not end with the panel");
        // Everything the application typed before it said so has reached the monitor once our sentinel has.
        QVERIFY(DesktopDriver::keys(QStringLiteral("F12")));
        QVERIFY(waitFor([&keysDown] { return keysDown.contains(keyCodeF12); }));
        QVERIFY2(!keysDown.contains(keyCodeC), "a copy keystroke was sent");
        monitors.removeMonitor(*token);
    }
};

QTEST_MAIN(TestSelectionWithoutAccessibility)
#include "tst_SelectionWithoutAccessibility.moc"
