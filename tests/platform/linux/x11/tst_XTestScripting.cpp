#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XTestScripting.h"
#include "platform/linux/x11/XcbAtom.h"
#include "support/ClipboardOwner.h"
#include "support/ClipboardWatch.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/IncrementalClipboardOwner.h"
#include "support/KeystrokeScripts.h"
#include "support/PasteboardText.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <future>

namespace {

constexpr int timeout = Deadline::desktopStepMs;
constexpr int keySuper = 133;

using KeystrokeScripts::copyScript;
using KeystrokeScripts::pasteScript;

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(25);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

class TestXTestScripting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void copyScriptCopiesTheSelection();
    void pasteScriptPastesAndClearingWaitsForTheTarget();
    void aTargetAskingForTheTextLateStillGetsIt_data();
    void aTargetAskingForTheTextLateStillGetsIt();
    void clearingAfterAPasteWaitsUntilNothingIsAskedAnyMore();
    void transientTextIsHandedOverWhileTheGuiThreadIsBusy();
    void theClipboardComesBackAfterAPaste_data();
    void theClipboardComesBackAfterAPaste();
    void aCopyMadeBeforeTheClipboardComesBackStays();
    void pasteWaitsForHeldModifiers();
    void pasteFromAnotherThread();
    void pasteWithANonLatinLayout();
    void refusedScriptsTypeNothing_data();
    void refusedScriptsTypeNothing();
    void transientTextIsMarkedForClipboardManagers();
    void aRunOnTheGuiThreadIsRefused();
    void terminalsGetNoOtherCopyOrPasteKeys();

private:
    QString value() const;
    // Another X client reading the clipboard, while our event loop serves it.
    QByteArray readClipboardElsewhere(const QStringList& xclipArguments);
    // Runs the script on a worker, as the application does, while this thread's event loop turns.
    ScriptResult runOnWorker(const QString& source, bool waitUntilTaken = false);

    std::unique_ptr<AtspiAccessibility> m_ax;
    std::unique_ptr<XTestScripting> m_scripting;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<QProcess> m_app;
    X11SelectionReader m_reader;
    AXUIElement m_field;
    DesktopDriver m_input;
};

void TestXTestScripting::initTestCase()
{
    m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    m_scripting = std::make_unique<XTestScripting>();
    m_pasteboard = std::make_unique<QtPasteboard>();
    QVERIFY(m_scripting->isValid());
    QVERIFY(m_input.isValid());
}

void TestXTestScripting::init()
{
    m_app = std::make_unique<QProcess>();
    m_app->start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--title=TavEntry")});
    QVERIFY(m_app->waitForStarted(timeout));
    const AXUIElement systemWide = m_ax->createSystemWide();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const AXAttributeResult focused =
                m_ax->copyAttributeValue(systemWide, QStringLiteral("AXFocusedUIElement"));
            if (!focused.value || !focused.value->asElement())
                return false;
            m_field = *focused.value->asElement();
            const AXAttributeResult role = m_ax->copyAttributeValue(m_field, QStringLiteral("AXRole"));
            return role.value && role.value->asString() == QStringLiteral("AXTextField");
        }(),
        timeout);
}

void TestXTestScripting::cleanup()
{
    m_field = {};
    if (m_app) {
        m_app->kill();
        m_app->waitForFinished(5000);
        m_app.reset();
    }
}

QString TestXTestScripting::value() const
{
    const AXAttributeResult result = m_ax->copyAttributeValue(m_field, QStringLiteral("AXValue"));
    return result.value && result.value->asString() ? *result.value->asString() : QStringLiteral("<none>");
}

QByteArray TestXTestScripting::readClipboardElsewhere(const QStringList& xclipArguments)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}
                    + xclipArguments);
    if (!xclip.waitForStarted(timeout))
        return {};
    const QDeadlineTimer deadline(timeout);
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return xclip.readAllStandardOutput();
}

ScriptResult TestXTestScripting::runOnWorker(const QString& source, bool waitUntilTaken)
{
    QFuture<ScriptResult> run = QtConcurrent::run([this, source, waitUntilTaken] {
        ScriptResult result = m_scripting->run(source);
        if (waitUntilTaken)
            m_pasteboard->waitUntilTransientStringTaken();
        return result;
    });
    if (!QTest::qWaitFor([&run] { return run.isFinished(); }, timeout))
        qFatal("the script did not end");
    return run.result();
}

void TestXTestScripting::copyScriptCopiesTheSelection()
{
    QCOMPARE(m_ax->setAttributeValue(
                 m_field, QStringLiteral("AXValue"), AXAttributeValue::fromString(QStringLiteral("copy me"))),
             AXError::success);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("copy me"), timeout);
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QTRY_COMPARE_WITH_TIMEOUT(m_ax->copyAttributeValue(m_field, QStringLiteral("AXSelectedText")).value->asString(),
                              QStringLiteral("copy me"),
                              timeout);

    m_pasteboard->clearContents();
    const ScriptResult result = runOnWorker(copyScript);
    QVERIFY(result.created);
    QVERIFY(!result.errorDescription);
    QVERIFY(!result.stringValue); // keystroke scripts give no value
    QTRY_COMPARE_WITH_TIMEOUT(
        PasteboardText::read(*m_pasteboard), std::optional<QString>(QStringLiteral("copy me")), timeout);
}

void TestXTestScripting::pasteScriptPastesAndClearingWaitsForTheTarget()
{
    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral("pasted ✓"));
    const ScriptResult result = runOnWorker(pasteScript, true);
    QVERIFY(!result.errorDescription);
    // Cleared once the wait is over, as the insertion does: the target must have got the text.
    m_pasteboard->clearContents();
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("pasted ✓"), timeout);
    QVERIFY(!PasteboardText::read(*m_pasteboard));
}

void TestXTestScripting::aTargetAskingForTheTextLateStillGetsIt_data()
{
    QTest::addColumn<bool>("ownTextBefore");
    QTest::addColumn<bool>("managerFirst");
    QTest::newRow("clipboard empty before") << false << false;
    // Our own text replaced by the transient one: the notice that we lost the old one comes late.
    QTest::newRow("our text on the clipboard before") << true << false;
    // A clipboard manager takes every new text at once, before the application it was put there for.
    QTest::newRow("a clipboard manager took it first") << false << true;
}

void TestXTestScripting::aTargetAskingForTheTextLateStillGetsIt()
{
    QFETCH(bool, ownTextBefore);
    QFETCH(bool, managerFirst);
    m_pasteboard->clearContents();
    if (ownTextBefore) {
        m_pasteboard->setString(QStringLiteral("the user's"));
        QCOMPARE(QString::fromUtf8(readClipboardElsewhere({})), QStringLiteral("the user's"));
    }
    // As the insertion does: emptied, set, pasted, and cleared as soon as the wait is over; a wait that
    // ends before the application has asked leaves it nothing to take.
    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral("late ✓"));
    if (managerFirst)
        QCOMPARE(QString::fromUtf8(readClipboardElsewhere({})), QStringLiteral("late ✓"));
    // A busy application: stopped, it handles the paste keys, and asks for the text, only once it runs
    // again, after the script is over.
    const auto pid = pid_t(m_app->processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    std::atomic<bool> keysSent{false};
    QFutureWatcher<void> wait;
    connect(&wait, &QFutureWatcher<void>::finished, this, [this] { m_pasteboard->clearContents(); });
    wait.setFuture(QtConcurrent::run([this, &keysSent] {
        m_scripting->run(pasteScript);
        keysSent = true;
        m_pasteboard->waitUntilTransientStringTaken();
    }));
    QVERIFY(QTest::qWaitFor([&keysSent] { return keysSent.load(); }, timeout));
    resume.dismiss();
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("late ✓"), timeout);
    QVERIFY(QTest::qWaitFor([&wait] { return wait.isFinished(); }, timeout));
}

void TestXTestScripting::clearingAfterAPasteWaitsUntilNothingIsAskedAnyMore()
{
    // Read by another client while no event loop turns here, so nothing of this thread can clear it meanwhile.
    const auto readBlocking = [] {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        return xclip.waitForFinished(timeout) ? QString::fromUtf8(xclip.readAllStandardOutput()) : QString();
    };
    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral("twice ✓"));
    QVERIFY(!runOnWorker(pasteScript, true).errorDescription);
    // A busy browser reads the text more than once for one paste, with pauses between. One read just
    // before the clearing step that follows the wait (as the insertion does), one after it: the second
    // still gets the text. For this application the clipboard is empty from that step on.
    QCOMPARE(readBlocking(), QStringLiteral("twice ✓"));
    m_pasteboard->restoreAfterTransientString({});
    QCOMPARE(m_pasteboard->string(), std::nullopt);
    QCOMPARE(readBlocking(), QStringLiteral("twice ✓"));
    QVERIFY(Barrier::clipboardOwner() != 0);
    // Then nobody asks any more, and the clipboard is emptied.
    QTRY_COMPARE_WITH_TIMEOUT(Barrier::clipboardOwner(), 0u, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("twice ✓"), timeout);
}

void TestXTestScripting::theClipboardComesBackAfterAPaste_data()
{
    QTest::addColumn<QString>("owner"); // xclip, ours, or none
    QTest::addColumn<PasteboardContents>("held");
    QTest::addColumn<PasteboardContents>("kept");

    const PasteboardItem text{QStringLiteral("UTF8_STRING"), QStringLiteral("UTF8_STRING"), "KEEP \xe2\x9c\x93"};
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const PasteboardItem picture{QStringLiteral("image/png"), QStringLiteral("image/png"), png};
    const PasteboardItem html{QStringLiteral("text/html"), QStringLiteral("text/html"), "<b>KEEP</b>"};
    // Two formats of several megabytes after the text formats (what does not fit within the bound is left
    // out, as the clipboard transfer tests show).
    const qsizetype large = 9 * 1024 * 1024;
    const PasteboardItem first{
        QStringLiteral("application/x-tav-first"), QStringLiteral("application/x-tav-first"), QByteArray(large, 'a')};
    const PasteboardItem second{
        QStringLiteral("application/x-tav-second"), QStringLiteral("application/x-tav-second"), QByteArray(large, 'b')};

    QTest::newRow("text of another client")
        << QStringLiteral("xclip") << PasteboardContents{text} << PasteboardContents{text};
    QTest::newRow("image of another client")
        << QStringLiteral("xclip") << PasteboardContents{picture} << PasteboardContents{picture};
    // xclip hands over anything above a megabyte in parts.
    const PasteboardItem bigPicture{QStringLiteral("image/png"), QStringLiteral("image/png"), noise(2 * 1024 * 1024)};
    QTest::newRow("large image of another client, in parts")
        << QStringLiteral("xclip") << PasteboardContents{bigPicture} << PasteboardContents{bigPicture};
    const PasteboardItem parts{QStringLiteral("image/png"), QStringLiteral("image/png"), noise(300 * 1024)};
    QTest::newRow("image in parts of 64 KB")
        << QStringLiteral("parts") << PasteboardContents{parts} << PasteboardContents{parts};
    QTest::newRow("text formats first, then the rest")
        << QStringLiteral("ours") << PasteboardContents{first, text, second, html}
        << PasteboardContents{text, html, first, second};
    QTest::newRow("nothing") << QStringLiteral("none") << PasteboardContents{} << PasteboardContents{};
}

void TestXTestScripting::theClipboardComesBackAfterAPaste()
{
    QFETCH(QString, owner);
    QFETCH(PasteboardContents, held);
    QFETCH(PasteboardContents, kept);
    m_pasteboard->clearContents();
    QProcess xclip;
    QTemporaryFile file;
    if (owner == QStringLiteral("xclip")) {
        QVERIFY(file.open());
        file.write(held.constFirst().data);
        file.close();
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"),
                     QStringLiteral("-selection"),
                     QStringLiteral("clipboard"),
                     QStringLiteral("-t"),
                     held.constFirst().type,
                     QStringLiteral("-i"),
                     file.fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(Barrier::clipboardOwner() != 0, timeout);
    } else if (owner == QStringLiteral("ours")) {
        m_pasteboard->setContents(held);
    }
    std::unique_ptr<IncrementalClipboardOwner> inParts;
    if (owner == QStringLiteral("parts")) {
        inParts = std::make_unique<IncrementalClipboardOwner>(
            held.constFirst().type.toLatin1(), held.constFirst().data, 64 * 1024);
        QVERIFY(inParts->own());
    }
    auto stopXclip = qScopeGuard([&xclip] {
        xclip.kill();
        xclip.waitForFinished(5000);
    });

    // Read by the thread that pastes, while this one serves.
    QFuture<PasteboardContents> read = QtConcurrent::run([this] { return m_pasteboard->contents(); });
    QVERIFY(QTest::qWaitFor([&read] { return read.isFinished(); }, timeout));
    const PasteboardContents contents = read.result();
    // xclip may offer the text in further forms of its own.
    if (owner != QStringLiteral("xclip"))
        QCOMPARE(contents.size(), kept.size());
    for (const PasteboardItem& item : kept)
        QVERIFY2(contents.contains(item), qPrintable(item.type));

    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral("pasted ✓"));
    QVERIFY(!runOnWorker(pasteScript, true).errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("pasted ✓"), timeout);
    ClipboardWatch watch;
    m_pasteboard->restoreAfterTransientString(contents);
    if (kept.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(Barrier::clipboardOwner(), 0u, timeout);
        return;
    }
    // Each read is one more request, which holds the restoring off for a quiet while: read again only once
    // the clipboard has changed hands since.
    int seen = watch.changes();
    QByteArray targets = readClipboardElsewhere({QStringLiteral("-t"), QStringLiteral("TARGETS")});
    for (int attempt = 0; attempt < 20 && targets.contains("x-kde-passwordManagerHint"); ++attempt) {
        QVERIFY(QTest::qWaitFor([&watch, seen] { return watch.changes() > seen; }, timeout));
        seen = watch.changes();
        targets = readClipboardElsewhere({QStringLiteral("-t"), QStringLiteral("TARGETS")});
    }
    for (const PasteboardItem& item : kept) {
        QVERIFY2(targets.contains(item.type.toLatin1()), targets.constData());
        const QByteArray read = readClipboardElsewhere({QStringLiteral("-t"), item.type});
        QCOMPARE(read.size(), item.data.size());
        QVERIFY(read == item.data);
    }
    QVERIFY(!targets.contains("x-kde-passwordManagerHint"));
}

void TestXTestScripting::aCopyMadeBeforeTheClipboardComesBackStays()
{
    const PasteboardItem keep{QStringLiteral("UTF8_STRING"), QStringLiteral("UTF8_STRING"), "KEEP"};
    const PasteboardItem theirs{QStringLiteral("UTF8_STRING"), QStringLiteral("UTF8_STRING"), "THEIRS \xe2\x9c\x93"};
    const auto readContents = [this] {
        // On a thread of its own, waited for without turning this thread's event loop (which QFuture may do).
        std::future<PasteboardContents> read =
            std::async(std::launch::async, [this] { return m_pasteboard->contents(); });
        return read.wait_for(std::chrono::milliseconds(timeout)) == std::future_status::ready ? read.get()
                                                                                              : PasteboardContents();
    };
    m_pasteboard->setContents({keep});
    const PasteboardContents before = readContents();
    QVERIFY(before.contains(keep));
    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral("pasted ✓"));
    QVERIFY(!runOnWorker(pasteScript, true).errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("pasted ✓"), timeout);

    // A read just before: the contents from before wait a quiet while to go back. From here on no event
    // loop turns on this thread until the user's copy is made, so they cannot go back before it.
    const quint32 clipboard = Xcb::atom(X11WindowProperties::guiConnection(), "CLIPBOARD");
    QCOMPARE(m_reader.read(clipboard, timeout), std::optional(QStringLiteral("pasted ✓")));
    m_pasteboard->restoreAfterTransientString(before);
    ClipboardWatch taken;
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(theirs.data);
    file.close();
    QProcess copy;
    copy.start(QStringLiteral("xclip"),
               {QStringLiteral("-quiet"),
                QStringLiteral("-selection"),
                QStringLiteral("clipboard"),
                QStringLiteral("-i"),
                file.fileName()});
    const auto stopCopy = qScopeGuard([&copy] {
        copy.kill();
        copy.waitForFinished(5000);
    });
    QVERIFY(copy.waitForStarted(timeout));
    QVERIFY(taken.waitForChangesBeyond(0, timeout));

    // The next insertion saves the user's copy, not what was waiting to go back...
    const PasteboardContents saved = readContents();
    QVERIFY(saved.contains(theirs));
    QVERIFY(!saved.contains(keep));
    // ...and puts that back after its own paste.
    m_pasteboard->clearContents();
    m_pasteboard->setTransientString(QStringLiteral(" again"));
    QVERIFY(!runOnWorker(pasteScript, true).errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("pasted ✓ again"), timeout);
    ClipboardWatch watch;
    m_pasteboard->restoreAfterTransientString(saved);
    // Read again only once the clipboard has changed hands, as each read holds the restoring off.
    int seen = watch.changes();
    QByteArray text = readClipboardElsewhere({});
    for (int attempt = 0; attempt < 20 && text == " again"; ++attempt) {
        QVERIFY(QTest::qWaitFor([&watch, seen] { return watch.changes() > seen; }, timeout));
        seen = watch.changes();
        text = readClipboardElsewhere({});
    }
    QCOMPARE(text, theirs.data);
}

void TestXTestScripting::transientTextIsHandedOverWhileTheGuiThreadIsBusy()
{
    // The pasting application asks while this thread is blocked (on that very application, say): no
    // event loop turns here until the reader has its text.
    m_pasteboard->setTransientString(QStringLiteral("while busy ✓"));
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    QVERIFY(xclip.waitForFinished(timeout));
    QCOMPARE(QString::fromUtf8(xclip.readAllStandardOutput()), QStringLiteral("while busy ✓"));
    m_pasteboard->clearContents();
}

void TestXTestScripting::pasteWaitsForHeldModifiers()
{
    // The user still holds Super from the hotkey: a Ctrl+V sent now would arrive as Super+Ctrl+V.
    m_input.key(keySuper, true);
    QTimer::singleShot(300, this, [this] { m_input.key(keySuper, false); });
    m_pasteboard->setTransientString(QStringLiteral("after release"));
    QElapsedTimer elapsed;
    elapsed.start();
    const ScriptResult result = runOnWorker(pasteScript);
    QVERIFY(!result.errorDescription);
    QVERIFY(elapsed.elapsed() >= 300);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("after release"), timeout);
    m_pasteboard->clearContents();
}

void TestXTestScripting::pasteFromAnotherThread()
{
    m_pasteboard->setTransientString(QStringLiteral("from a worker"));
    QFuture<ScriptResult> run = QtConcurrent::run([this] { return m_scripting->run(pasteScript); });
    // Scripts refuse the GUI thread: this one runs on a worker, as the application runs it.
    QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), timeout);
    QVERIFY(!run.result().errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("from a worker"), timeout);
    m_pasteboard->clearContents();
}

void TestXTestScripting::pasteWithANonLatinLayout()
{
    // Russian first, US second: "v" is not on the active layout; Ctrl and the key at the V place still paste.
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("ru,us")}), 0);
    const auto restore = qScopeGuard([] { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); });
    m_pasteboard->setTransientString(QStringLiteral("латиница? no: pasted"));
    const ScriptResult result = runOnWorker(pasteScript);
    QVERIFY(!result.errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("латиница? no: pasted"), timeout);
    m_pasteboard->clearContents();
}

void TestXTestScripting::refusedScriptsTypeNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("shell") << QStringLiteral("tell application \"System Events\"\n"
                                             "    keystroke \"x\"\n"
                                             "    do shell script \"touch /tmp/tav-should-not-exist\"\n"
                                             "end tell");
    QTest::newRow("plain text") << QStringLiteral("keystroke \"x\"");
}

void TestXTestScripting::refusedScriptsTypeNothing()
{
    QFETCH(QString, source);
    QCOMPARE(m_ax->setAttributeValue(
                 m_field, QStringLiteral("AXValue"), AXAttributeValue::fromString(QStringLiteral("kept"))),
             AXError::success);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("kept"), timeout);
    const ScriptResult result = runOnWorker(source);
    QVERIFY(result.errorDescription);
    QCOMPARE(*result.errorDescription, XTestScripting::unsupportedScriptDescription());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/tav-should-not-exist")));
    // A keystroke that does go through, as a marker: the refused one typed nothing before it.
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("End")}));
    const ScriptResult marker =
        runOnWorker(QStringLiteral("tell application \"System Events\"\nkeystroke \"!\"\nend tell"));
    QVERIFY(!marker.errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("kept!"), timeout);
}

void TestXTestScripting::transientTextIsMarkedForClipboardManagers()
{
    m_pasteboard->setTransientString(QStringLiteral("secret-ish"));
    const QByteArray targets = readClipboardElsewhere({QStringLiteral("-t"), QStringLiteral("TARGETS")});
    QVERIFY2(targets.contains("x-kde-passwordManagerHint"), targets.constData());
    QCOMPARE(readClipboardElsewhere({QStringLiteral("-t"), QStringLiteral("x-kde-passwordManagerHint")}),
             QByteArray("secret"));
    QCOMPARE(readClipboardElsewhere({}), QByteArray("secret-ish"));
    // Plain writes carry no such mark.
    m_pasteboard->setString(QStringLiteral("plain"));
    QVERIFY(!readClipboardElsewhere({QStringLiteral("-t"), QStringLiteral("TARGETS")})
                 .contains("x-kde-passwordManagerHint"));
    m_pasteboard->clearContents();
}

void TestXTestScripting::aRunOnTheGuiThreadIsRefused()
{
    QCOMPARE(m_ax->setAttributeValue(
                 m_field, QStringLiteral("AXValue"), AXAttributeValue::fromString(QStringLiteral("kept"))),
             AXError::success);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("kept"), timeout);
    const ScriptResult refused =
        m_scripting->run(QStringLiteral("tell application \"System Events\"\nkeystroke \"?\"\nend tell"));
    QCOMPARE(refused.errorDescription, std::optional(XTestScripting::guiThreadDescription()));
    // A keystroke from a worker as the marker: the refused one typed nothing before it.
    QVERIFY(DesktopDriver::xdotool({QStringLiteral("key"), QStringLiteral("End")}));
    QVERIFY(
        !runOnWorker(QStringLiteral("tell application \"System Events\"\nkeystroke \"!\"\nend tell")).errorDescription);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("kept!"), timeout);
}

void TestXTestScripting::terminalsGetNoOtherCopyOrPasteKeys()
{
    // A command running in the terminal: Ctrl+C would end it, and the terminal with it.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(xterm.waitForStarted(timeout));
    const auto stop = qScopeGuard([&xterm] {
        xterm.kill();
        xterm.waitForFinished(5000);
    });
    const X11WindowProperties windows(X11WindowProperties::guiConnection());
    QTRY_COMPARE_WITH_TIMEOUT(windows.pid(windows.activeWindow()), qint32(xterm.processId()), timeout);
    // Only the copy and the paste have a terminal's own counterpart; any other Ctrl+C or Ctrl+V is refused
    // whole, with nothing typed, not even the keys before it.
    for (const QString& keystroke : {QStringLiteral("keystroke \"c\" using {command down, option down}"),
                                     QStringLiteral("keystroke \"V\" using command down")}) {
        const ScriptResult refused = runOnWorker(
            QStringLiteral("tell application \"System Events\"\nkeystroke \"x\"\n%1\nend tell").arg(keystroke));
        QCOMPARE(refused.errorDescription, std::optional(XTestScripting::terminalDescription()));
    }
    // Any key would have been typed before the refusal returned: the command is still running.
    QCOMPARE(xterm.state(), QProcess::Running);
}

QTEST_MAIN(TestXTestScripting)
#include "tst_XTestScripting.moc"
