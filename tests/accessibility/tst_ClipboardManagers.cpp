// Answers pasted into mousepad through the product's insert path while a clipboard manager runs, as on many
// desktops: one that puts its last copy back whenever the clipboard is left without an owner, and one that
// takes every new text on the clipboard at once (the pasted one too). The answer is what gets pasted, and
// the user's clipboard is what it was afterwards.

#include "RealDesktop.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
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

private:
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

    m_manager.start(QStringLiteral(TAV_CLIPBOARD_MANAGER), {mode});
    QVERIFY(m_manager.waitForStarted(timeout));
    QVERIFY(QTest::qWaitFor([this] { return m_manager.canReadLine(); }, timeout));
    QCOMPARE(m_manager.readLine(), QByteArray("ready\n"));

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

QTEST_MAIN(TestClipboardManagers)
#include "tst_ClipboardManagers.moc"
