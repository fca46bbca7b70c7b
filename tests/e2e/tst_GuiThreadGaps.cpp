// The GUI thread of the built application while the user's applications answer slowly or not at all: the
// editor it followed stopped (SIGSTOP), LibreOffice Writer in front and looked at by the application for
// the first time, then the hotkey. The application's own probe (TAVOLINAI_GUI_GAP_PROBE: a 10 ms timer on
// its GUI thread) tells on SIGUSR1 the longest time between two ticks since it last told, and the longest
// time within one of them that the thread slept rather than ran or waited for a processor.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "platform/Platform.h"
#include "support/DesktopApplications.h"
#include "support/DesktopDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

using namespace DesktopReader;

namespace {

// A guard on the time the GUI thread sleeps within one gap: a call that waits on another process for
// AT-SPI's own bound (1.5 s) or LibreOffice's first look (up to 3 s) sleeps longer. Within it: the GUI
// thread's own wait for AT-SPI, 0.5 s at most, and round trips to an X server and an AT-SPI thread that a
// loaded 2-core machine runs late (seen: 0.6 s in all). The gap itself also counts the time the thread
// waited for a processor, which says nothing of what it waits on (seen: over 1 s).
constexpr qint64 longestAllowedSleepMs = 1400;
// LibreOffice starts slowly on a fresh profile, more so beside other desktops.
constexpr int libreOfficeTimeoutMs = 120000;

const QString kEditorText = QStringLiteral("The editor's sentence, selected before it stopped.");
const QString kDocumentText = QStringLiteral("A sentence in a document LibreOffice just opened.");

} // namespace

class TestGuiThreadGaps : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    DesktopDriver m_desktop;
    QTemporaryDir m_files;
    DesktopApplications m_applications;
    QProcess* m_editor = nullptr;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;

    qint32 appPid() const { return qint32(m_app->processId()); }

    void writeSettings() { QVERIFY(ApplicationUnderTest::writeSettings(m_server.url(), false)); }

    QString writeFile(const QString& name, const QString& text)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8() + '\n') < 0)
            return {};
        return path;
    }

    // The application with its probe on, ready once its tray icon is there.
    void startApp()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVOLINAI_GUI_GAP_PROBE"), QStringLiteral("1"));
        m_app = ApplicationUnderTest::start(environment, m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
    }

    struct Gaps
    {
        qint64 longest = -1;
        qint64 longestAsleep = -1;
    };

    // What the probe saw since it last told; -1 each when it did not tell. The GUI thread reads the signal,
    // so a gap still open when it comes is counted as well.
    Gaps longestGaps()
    {
        const qsizetype seen = m_appOutput.size();
        if (::kill(pid_t(appPid()), SIGUSR1) != 0)
            return {};
        static const QRegularExpression line(
            QStringLiteral("GUI thread: longest gap (\\d+) ms, asleep within a gap up to (-?\\d+) ms"));
        QRegularExpressionMatch match;
        waitFor([&] { return (match = line.match(m_appOutput, seen)).hasMatch(); }, 60000);
        if (!match.hasMatch())
            return {};
        return {match.captured(1).toLongLong(), match.captured(2).toLongLong()};
    }

    bool panelIsFrontmost() const { return m_desktop.activeWindowPid() == m_app->processId(); }

    // The hotkey, and the panel up with the selection it read from the application in front.
    bool openPanelOn(const QString& selection, int timeoutMs)
    {
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        return waitFor([this] { return panelIsFrontmost(); }, timeoutMs)
            && waitFor([this, &selection] { return containsText(texts(appPid()), selection); }, timeoutMs);
    }

    // Ctrl+A in the application in front until it holds the text as PRIMARY: a key sent while it still
    // sets up its window is lost.
    static bool selectAll(const QString& text)
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            DesktopDriver::keys(QStringLiteral("ctrl+a"));
            if (waitFor([&text] { return primarySelection().contains(text); }, 4000))
                return true;
        }
        return false;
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
        if (m_editor)
            ::kill(pid_t(m_editor->processId()), SIGCONT);
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(10000))
                m_app->kill();
        }
        m_app.reset();
        m_applications.stopAll();
        m_editor = nullptr;
    }

    void hotkeyOverLibreOfficeOnFirstLookWithTheEditorStopped()
    {
        writeSettings();
        const QString note = writeFile(QStringLiteral("note.txt"), kEditorText);
        QVERIFY(!note.isEmpty());
        m_editor = m_applications.launch(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), note});
        QVERIFY(m_editor);
        const qint64 editorPid = m_editor->processId();
        QVERIFY2(waitFor([this, editorPid] { return m_desktop.activeWindowPid() == editorPid; }),
                 "mousepad never came up");
        QVERIFY2(
            waitFor([editorPid] { return textAreaValue(qint32(editorPid)).value_or(QString()).contains(kEditorText); }),
            "mousepad does not show its text");
        startApp();
        if (QTest::currentTestFailed())
            return;

        // The application follows the editor: the panel has read its selection once.
        QVERIFY2(selectAll(kEditorText), qPrintable(QStringLiteral("mousepad selected: ") + primarySelection()));
        QVERIFY2(openPanelOn(kEditorText, 20000), qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        QVERIFY2(waitFor([this, editorPid] { return m_desktop.activeWindowPid() == editorPid; }),
                 "the panel did not close");

        // Timed from here: start-up and the first panel are behind.
        const Gaps before = longestGaps();
        QVERIFY2(before.longest >= 0, "the probe did not answer");
        qInfo() << "longest gap before:" << before.longest << "ms, asleep up to" << before.longestAsleep << "ms";

        QCOMPARE(::kill(pid_t(editorPid), SIGSTOP), 0);
        const QString document = writeFile(QStringLiteral("document.txt"), kDocumentText);
        QVERIFY(!document.isEmpty());
        QVERIFY(m_applications.launch(
            QStringLiteral("libreoffice"),
            {QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo"), document}));
        // In front with the document open, as the X server has it: nothing here asks LibreOffice over the
        // accessibility bus, so the application's look is its first.
        QVERIFY2(waitFor([] { return activeWindowName().contains(QStringLiteral("document")); }, libreOfficeTimeoutMs),
                 qPrintable(QStringLiteral("in front: ") + activeWindowName()));
        const qint64 writerPid = m_desktop.activeWindowPid();
        QVERIFY(writerPid > 0 && writerPid != editorPid && writerPid != appPid());
        // Its window belongs to the process its launcher starts.
        m_applications.alsoStop(qint32(writerPid));

        QVERIFY2(selectAll(kDocumentText), qPrintable(QStringLiteral("LibreOffice selected: ") + primarySelection()));
        DesktopDriver::keys(QStringLiteral("ctrl+alt+Return"));
        QVERIFY2(waitFor([this] { return panelIsFrontmost(); }, libreOfficeTimeoutMs), "the panel did not show");
        QVERIFY2(waitFor([this] { return containsText(texts(appPid()), QStringLiteral("LibreOffice Writer")); }),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        // Until the panel's look at the selection is over: it shows it, or, after asking a busy LibreOffice
        // again for a while, falls back to copying, which cannot reach it behind the panel.
        QVERIFY2(waitFor(
                     [this] {
                         return containsText(texts(appPid()), kDocumentText)
                             || m_appOutput.contains(QStringLiteral("AppleScript: COPY result"));
                     },
                     libreOfficeTimeoutMs),
                 qPrintable(texts(appPid()).join(QStringLiteral(" | "))));
        qInfo() << "the panel shows LibreOffice's selection:" << containsText(texts(appPid()), kDocumentText);

        const Gaps gaps = longestGaps();
        QVERIFY2(gaps.longest >= 0, "the probe did not answer");
        qInfo() << "longest gap with the editor stopped and LibreOffice on first look:" << gaps.longest
                << "ms, asleep up to" << gaps.longestAsleep << "ms";
        QVERIFY2(
            gaps.longestAsleep < longestAllowedSleepMs,
            qPrintable(
                QStringLiteral("the GUI thread slept %1 ms in one gap of its event loop").arg(gaps.longestAsleep)));
    }
};

QTEST_MAIN(TestGuiThreadGaps)
#include "tst_GuiThreadGaps.moc"
