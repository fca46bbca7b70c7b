// The built application while the program holding the clipboard has stopped (SIGSTOP): the panel opens
// and closes at once and the application quits within its bound, whether the owner stopped before it was
// asked, as it was asked, or in the middle of handing its text over in parts. The owner is a small X client
// of its own (tav_stopping_clipboard_owner); mousepad is the application in front.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "Mousepad.h"
#include "platform/Platform.h"
#include "support/DesktopDriver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <signal.h>
#include <sys/wait.h>

using namespace DesktopReader;

namespace {

const QString kEditorText = QStringLiteral("Nothing is selected in this note.");
const QString kOwnerText = QStringLiteral("Held by a program that stops");

// How long the panel may take to show or to go once the hotkey is up, the window manager's part included.
// The product's bound is 200 ms; this leaves room for a loaded 2-core machine running the sanitizer build
// (up to 181 ms seen there). A GUI thread that waits on the stopped owner took 4.4-4.8 s.
constexpr qint64 panelResponseBoundMs = 500;
// The product's bound for a quit. The quit's own time: the leak check at exit is off.
constexpr qint64 quitBoundMs = 2000;

} // namespace

class TestStoppedClipboardOwner : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    DesktopDriver m_desktop;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_editor;
    std::unique_ptr<QProcess> m_owner;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;

    qint32 appPid() const { return qint32(m_app->processId()); }

    void startEditor()
    {
        m_editor = Mousepad::open(
            m_files.filePath(QStringLiteral("note.txt")), kEditorText, {QStringLiteral("--disable-server")});
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return m_desktop.activeWindowPid() == m_editor->processId(); }),
                 "mousepad never came up");
        QVERIFY2(
            waitFor([this] { return textAreaValue(qint32(m_editor->processId())).value_or(QString()) == kEditorText; }),
            "mousepad does not show its text");
    }

    // The owner holding the clipboard, stopping as the option says ("": only when the test stops it).
    void startOwner(const QString& stop)
    {
        m_owner = std::make_unique<QProcess>();
        m_owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{kOwnerText};
        if (!stop.isEmpty())
            arguments.append(stop);
        m_owner->start(QStringLiteral(TAV_STOPPING_OWNER_BINARY), arguments);
        QVERIFY(m_owner->waitForStarted());
        QVERIFY2(waitFor([this] { return m_owner->canReadLine() && m_owner->readLine().trimmed() == "owned"; }),
                 "the owner did not take the clipboard");
    }

    // Once the owner has said it stops, and has: its parent sees it stopped (the state is left to be seen).
    bool ownerStopped()
    {
        const id_t pid = id_t(m_owner->processId());
        return waitFor([this] { return m_owner->canReadLine() && m_owner->readLine().trimmed() == "stopping"; })
            && waitFor([pid] {
                   siginfo_t info{};
                   return ::waitid(P_PID, pid, &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_t(pid)
                       && info.si_code == CLD_STOPPED;
               });
    }

    void startApp()
    {
        QVERIFY(ApplicationUnderTest::writeSettings(m_server.url(), false));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        m_app = ApplicationUnderTest::start(environment, m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    // The hotkey as a person presses it (Ctrl+Alt+Return); returns as Return comes up, when the application
    // acts, with the modifiers still held. releaseModifiers() lets them go.
    void pressHotkey()
    {
        m_desktop.key(m_desktop.keyCode("Control_L"), true);
        QTest::qWait(110);
        m_desktop.key(m_desktop.keyCode("Alt_L"), true);
        QTest::qWait(120);
        m_desktop.key(m_desktop.keyCode("Return"), true);
        QTest::qWait(90);
        m_desktop.key(m_desktop.keyCode("Return"), false);
    }
    void releaseModifiers()
    {
        QTest::qWait(80);
        m_desktop.key(m_desktop.keyCode("Alt_L"), false);
        m_desktop.key(m_desktop.keyCode("Control_L"), false);
    }

    // Ctrl+V as a person presses it.
    void pressPaste()
    {
        m_desktop.key(m_desktop.keyCode("Control_L"), true);
        QTest::qWait(120);
        m_desktop.key(m_desktop.keyCode("v"), true);
        QTest::qWait(90);
        m_desktop.key(m_desktop.keyCode("v"), false);
        QTest::qWait(70);
        m_desktop.key(m_desktop.keyCode("Control_L"), false);
        QTest::qWait(150);
    }

    // How long after the hotkey the window manager had the process's window active; -1 when it never did.
    qint64 hotkeyUntilActive(qint64 pid)
    {
        pressHotkey();
        QElapsedTimer response;
        response.start();
        bool active = false;
        while (!active && response.elapsed() < Deadline::desktopStepMs) {
            active = m_desktop.activeWindowPid() == pid;
            if (!active)
                QThread::usleep(500);
        }
        const qint64 elapsed = response.elapsed();
        releaseModifiers();
        return active ? elapsed : -1;
    }

    // SIGTERM to the application, waited for on the process: it ends normally within the bound.
    void quitsInTime()
    {
        qint64 quitMs = 0;
        ApplicationUnderTest::terminate(*m_app, m_appOutput, &quitMs);
        if (QTest::currentTestFailed())
            return;
        qInfo() << "quitting took" << quitMs << "ms";
        QVERIFY2(quitMs < quitBoundMs, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.listen());
        ApplicationUnderTest::installReader();
    }

    void cleanupTestCase() { Platform::install({}); }

    void cleanup()
    {
        if (m_owner)
            ::kill(pid_t(m_owner->processId()), SIGCONT);
        ApplicationUnderTest::stop(m_app);
        ApplicationUnderTest::stop(m_owner);
        ApplicationUnderTest::stop(m_editor);
    }

    // Opened and closed twice with the owner stopped, then once after it runs again: the footer offers its
    // text then, read through the application's own reader.
    void thePanelOpensAndClosesAtOnce()
    {
        startEditor();
        startOwner(QString());
        startApp();
        if (QTest::currentTestFailed())
            return;
        const qint64 editorPid = m_editor->processId();
        // Timed from the second showing on: the first builds the panel.
        QVERIFY(hotkeyUntilActive(m_app->processId()) >= 0);
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("Start with:")); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        QVERIFY(hotkeyUntilActive(editorPid) >= 0);
        QCOMPARE(::kill(pid_t(m_owner->processId()), SIGSTOP), 0);

        for (int round = 0; round < 2; ++round) {
            const qint64 openMs = hotkeyUntilActive(m_app->processId());
            const qint64 closeMs = hotkeyUntilActive(editorPid);
            qInfo() << "the panel showed after" << openMs << "ms and went after" << closeMs << "ms";
            QVERIFY2(openMs >= 0 && openMs < panelResponseBoundMs,
                     qPrintable(QStringLiteral("the panel showed after %1 ms").arg(openMs)));
            QVERIFY2(closeMs >= 0 && closeMs < panelResponseBoundMs,
                     qPrintable(QStringLiteral("the panel went after %1 ms").arg(closeMs)));
        }

        QCOMPARE(::kill(pid_t(m_owner->processId()), SIGCONT), 0);
        QVERIFY(hotkeyUntilActive(m_app->processId()) >= 0);
        QVERIFY2(
            waitFor([this] { return containsText(texts(appPid()), kOwnerText.left(20) + QStringLiteral(" ...")); }),
            qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
    }

    // Ctrl+V in the prompt field while the owner is stopped leaves the panel answering; once the owner runs
    // again, Ctrl+V pastes its text.
    void pastingIntoThePromptWithTheOwnerStopped()
    {
        startEditor();
        startOwner(QString());
        startApp();
        if (QTest::currentTestFailed())
            return;
        const qint64 editorPid = m_editor->processId();
        QVERIFY(hotkeyUntilActive(m_app->processId()) >= 0);
        QVERIFY2(waitFor([this] { return focusedRole(appPid()) == QStringLiteral("AXTextField"); }),
                 "the prompt field does not have the keyboard");
        QCOMPARE(::kill(pid_t(m_owner->processId()), SIGSTOP), 0);

        pressPaste();
        const qint64 closeMs = hotkeyUntilActive(editorPid);
        qInfo() << "after Ctrl+V the panel went after" << closeMs << "ms";
        QVERIFY2(closeMs >= 0 && closeMs < panelResponseBoundMs,
                 qPrintable(QStringLiteral("the panel went after %1 ms").arg(closeMs)));

        QCOMPARE(::kill(pid_t(m_owner->processId()), SIGCONT), 0);
        QVERIFY(hotkeyUntilActive(m_app->processId()) >= 0);
        QVERIFY2(waitFor([this] { return focusedRole(appPid()) == QStringLiteral("AXTextField"); }),
                 "the prompt field does not have the keyboard");
        pressPaste();
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), kOwnerText); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
    }

    void quitWithTheOwnerStopped_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("stopped as it is asked") << QStringLiteral("--stop-when-asked");
        QTest::newRow("stopped in the middle of a transfer") << QStringLiteral("--stop-mid-transfer");
    }

    // The panel's read waits on the stopped owner when the application is told to quit.
    void quitWithTheOwnerStopped()
    {
        QFETCH(QString, stop);
        startEditor();
        startOwner(stop);
        startApp();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(hotkeyUntilActive(m_app->processId()) >= 0);
        QVERIFY2(ownerStopped(), "the owner was never asked, or did not stop");
        quitsInTime();
    }
};

QTEST_MAIN(TestStoppedClipboardOwner)
#include "tst_StoppedClipboardOwner.moc"
