// Answers pasted into mousepad through the product's insert path while a clipboard manager runs, as on many
// desktops: one that puts its last copy back whenever the clipboard is left without an owner, and one that
// takes every new text on the clipboard at once (the pasted one too). The answer is what gets pasted, and
// the user's clipboard is what it was afterwards. A selection read by copying is what the application
// copied, never the manager's copy of the user's clipboard.

#include "RealDesktop.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbAtom.h"
#include "support/ClipboardOwner.h"
#include "support/ClipboardWatch.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/PendingScripts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
const QString kUserCopy = QStringLiteral("ORIGINAL");

QByteArray readClipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    return xclip.waitForFinished(timeout) ? xclip.readAllStandardOutput() : QByteArray();
}

} // namespace

class TestClipboardManagers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void theAnswerIsPastedAndTheUserCopyComesBack_data();
    void theAnswerIsPastedAndTheUserCopyComesBack();
    void aCopyReadsOnlyWhatTheApplicationCopied_data();
    void aCopyReadsOnlyWhatTheApplicationCopied();

private:
    // The test manager in the mode, once it watches the clipboard.
    bool startManager(const QString& mode);
    // Once the editor has stopped asking, the clipboard changes hands to the user's copy. Each read is one
    // more request to the owner, which puts the change off: read again only after the clipboard has
    // changed hands since.
    static bool userCopyIsBack(ClipboardWatch& watch);

    RealDesktop m_desktop;
    QProcess m_manager;
    QTemporaryDir m_files;
};

void TestClipboardManagers::initTestCase()
{
    QVERIFY(m_files.isValid());
    // A killed mousepad leaves no session to restore for the next one.
    qputenv("GSETTINGS_BACKEND", "memory");
}

void TestClipboardManagers::cleanup()
{
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    RealDesktop::uninstall();
    m_desktop.applications().stopAll();
    m_manager.kill();
    m_manager.waitForFinished(timeout);
}

bool TestClipboardManagers::startManager(const QString& mode)
{
    m_manager.start(QStringLiteral(TAV_CLIPBOARD_MANAGER), {mode});
    return m_manager.waitForStarted(timeout) && QTest::qWaitFor([this] { return m_manager.canReadLine(); }, timeout)
        && m_manager.readLine() == QByteArray("ready\n");
}

bool TestClipboardManagers::userCopyIsBack(ClipboardWatch& watch)
{
    QByteArray read;
    while (true) {
        const int seen = watch.changes();
        read = readClipboard();
        if (read == kUserCopy.toUtf8())
            return true;
        if (!QTest::qWaitFor([&watch, seen] { return watch.changes() > seen; }, timeout))
            break;
    }
    qWarning() << "the clipboard holds" << read.left(80);
    return false;
}

void TestClipboardManagers::theAnswerIsPastedAndTheUserCopyComesBack_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("insertions");

    // It put its copy on the clipboard in the moment between the old owner and the answer 13 times in 20.
    QTest::newRow("a manager taking back an empty clipboard") << QStringLiteral("reown") << 20;
    QTest::newRow("a manager taking every change") << QStringLiteral("mirror") << 3;
}

void TestClipboardManagers::theAnswerIsPastedAndTheUserCopyComesBack()
{
    QFETCH(QString, mode);
    QFETCH(int, insertions);

    QVERIFY(startManager(mode));

    const QString note = m_files.filePath(QStringLiteral("%1.txt").arg(mode));
    QFile file(note);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("alpha beta");
    file.close();
    QProcess* editor =
        m_desktop.applications().launch(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), note});
    QVERIFY(editor);
    const qint32 pid = qint32(editor->processId());
    QTRY_COMPARE_WITH_TIMEOUT(RealDesktop::activePid(), pid, timeout);
    RealDesktop::install();
    const AXUIElement field = RealDesktop::waitForField(
        pid, [](const QString& value) { return value == QStringLiteral("alpha beta"); }, timeout);
    QVERIFY(field);

    // The user's copy, which the manager takes in as well.
    ClipboardWatch watch;
    Platform::pasteboard().setString(kUserCopy);
    QVERIFY(userCopyIsBack(watch));

    QString shown = QStringLiteral("alpha beta");
    for (int i = 1; i <= insertions; ++i) {
        const QString answer = QStringLiteral("answer %1").arg(i);
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+a")));
        QVERIFY(RealDesktop::insert(answer, timeout));
        QTRY_VERIFY_WITH_TIMEOUT(RealDesktop::stringAttribute(field, QStringLiteral("AXValue")) != shown, timeout);
        shown = RealDesktop::stringAttribute(field, QStringLiteral("AXValue"));
        QCOMPARE(shown, answer);
        QVERIFY2(userCopyIsBack(watch), qPrintable(QStringLiteral("after insertion %1").arg(i)));
    }
}

void TestClipboardManagers::aCopyReadsOnlyWhatTheApplicationCopied_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("expected");

    // Put on a clipboard left without an owner, its copy would be read as what was copied.
    QTest::newRow("nothing selected, a manager taking back an empty clipboard")
        << QStringLiteral("reown") << false << QString();
    QTest::newRow("a word selected, a manager taking back an empty clipboard")
        << QStringLiteral("reown") << true << QStringLiteral("second");
    QTest::newRow("nothing selected, a manager taking every change") << QStringLiteral("mirror") << false << QString();
    QTest::newRow("a word selected, a manager taking every change")
        << QStringLiteral("mirror") << true << QStringLiteral("second");
}

void TestClipboardManagers::aCopyReadsOnlyWhatTheApplicationCopied()
{
    QFETCH(QString, mode);
    QFETCH(bool, selected);
    QFETCH(QString, expected);
    QVERIFY(startManager(mode));
    RealDesktop::install();

    // The user's copy, held by the manager itself: it has taken it in, and put it back once its owner let
    // the clipboard go.
    const quint32 clipboard = Xcb::atom(X11WindowProperties::guiConnection(), "CLIPBOARD");
    {
        X11SelectionOwner user;
        QVERIFY(user.own(clipboard, kUserCopy));
        // One that mirrors takes the clipboard the moment it has read it, which may be before this thread
        // sees the read: the clipboard gone from us is its copy too.
        QVERIFY(user.waitUntilTaken(clipboard, timeout) || !user.ownsNow(clipboard));
        user.release(clipboard);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Barrier::clipboardOwner() != 0, timeout);
    QCOMPARE(readClipboard(), kUserCopy.toUtf8());

    // No accessibility, and its selection kept from PRIMARY: only a copy keystroke reads it.
    const QString script = m_files.filePath(QStringLiteral("window.tcl"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("wm title . TavTk\n"
               "text .t -exportselection 0\n"
               "pack .t\n"
               ".t insert 1.0 {first second third}\n");
    if (selected)
        file.write(".t tag add sel 1.6 1.12\n");
    file.write("focus -force .t\n");
    file.close();
    QVERIFY(m_desktop.applications().launch(QStringLiteral("wish"), {script}));
    QTRY_COMPARE_WITH_TIMEOUT(
        DesktopDriver::xdotoolOutput({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}),
        QStringLiteral("TavTk"),
        timeout);

    ClipboardWatch watch;
    QCOMPARE(PendingScripts::selectedText(timeout), std::optional(expected));
    QVERIFY(PendingScripts::waitUntilOver(timeout));
    QVERIFY(userCopyIsBack(watch));
}

QTEST_MAIN(TestClipboardManagers)
#include "tst_ClipboardManagers.moc"
