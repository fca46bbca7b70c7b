#include "LogCapture.h"
#include "accessibility/ActiveApp.h"
#include "accessibility/AppleScript.h"
#include "support/KeystrokeScripts.h"
#include "support/MemoryDesktop.h"
#include "support/PendingScripts.h"

#include <QTest>
#include <QThread>

namespace {

using KeystrokeScripts::copyScript;
using KeystrokeScripts::pasteScript;
const QString kNoString = QStringLiteral("Script executed, but did not return a string value.");

using Clip = std::optional<QString>;

} // namespace

class TestSelectedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptsAreSentExactly();
    void runAppleScriptResults_data();
    void runAppleScriptResults();
    void selectedText_data();
    void selectedText();
    void selectedTextWithoutFocusedElementCopies();
    void busyApplicationIsAskedAgain();
    void aCancelledReadOfABusyApplicationEnds();
    void windowOfTheHotkey_data();
    void windowOfTheHotkey();
    void copyKeepsTheUsersClipboard_data();
    void copyKeepsTheUsersClipboard();
    void insertTextPastesAndRestoresTheClipboard_data();
    void insertTextPastesAndRestoresTheClipboard();
    void insertTextBringsBackAnImage();
    void insertTextGivesUpWhenTheClipboardIsNotKept();
    void insertTextSkipsThisProgram();
    void insertTextFromAWorkerThread();
    void insertionsAndCopiesRunInOrderOffTheGuiThread();
};

void TestSelectedText::scriptsAreSentExactly()
{
    QCOMPARE(AppleScript::copyScript(), copyScript);
    QCOMPARE(AppleScript::copyScript().size(), 126);
    QCOMPARE(AppleScript::pasteScript(), pasteScript);
    QCOMPARE(AppleScript::pasteScript().size(), 108);

    MemoryDesktop desktop;
    const AXUIElement field =
        desktop.addField(42, {QStringLiteral("AXTextArea"), QStringLiteral("abc"), CFRange{0, 3}});
    desktop.accessibility->focus(field);
    LogCapture log;
    copySelectionWithAppleScript();
    pasteWithAppleScript();
    QCOMPARE(desktop.scripting->scripts(), (QList<QString>{copyScript, pasteScript}));
    QCOMPARE(log.lines(),
             (QStringList{QStringLiteral("🟡 AppleScript: COPY result: ") + kNoString,
                          QStringLiteral("🟡 AppleScript: PASTE result: ") + kNoString}));
}

void TestSelectedText::runAppleScriptResults_data()
{
    QTest::addColumn<bool>("creatable");
    QTest::addColumn<Clip>("error");
    QTest::addColumn<Clip>("stringValue");
    QTest::addColumn<QString>("expected");

    const QString description = QStringLiteral("{\n    NSAppleScriptErrorNumber = -1743;\n}");
    QTest::newRow("no script object") << false << Clip() << Clip()
                                      << QStringLiteral("Failed to create NSAppleScript object.");
    QTest::newRow("run failed") << true << Clip(description) << Clip() << QStringLiteral("Error: ") + description;
    QTest::newRow("string result") << true << Clip() << Clip(QStringLiteral("done")) << QStringLiteral("done");
    QTest::newRow("empty string result") << true << Clip() << Clip(QString()) << QString();
    QTest::newRow("no string result") << true << Clip() << Clip() << kNoString;
}

void TestSelectedText::runAppleScriptResults()
{
    QFETCH(bool, creatable);
    QFETCH(Clip, error);
    QFETCH(Clip, stringValue);
    QFETCH(QString, expected);

    MemoryDesktop desktop;
    desktop.scripting->setCreatable(creatable);
    desktop.scripting->setErrorDescription(error);
    desktop.scripting->setStringValue(stringValue);
    QCOMPARE(runAppleScript(QStringLiteral("return 1")), expected);
}

void TestSelectedText::selectedText_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<Clip>("selectedText"); // none: the read fails
    QTest::addColumn<Clip>("markerText");   // none: no text markers
    QTest::addColumn<QVariant>("range");    // QPoint(location, length); invalid: unreadable
    QTest::addColumn<Clip>("copyText");     // what a copy keystroke would put on the pasteboard
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("copies");

    const QString area = QStringLiteral("AXTextArea");
    const Clip copied(QStringLiteral("copied"));
    const QVariant unreadable;
    QTest::newRow("selected text attribute") << area << Clip(QStringLiteral("hello")) << Clip(QStringLiteral("m"))
                                             << unreadable << copied << QStringLiteral("hello") << false;
    QTest::newRow("empty selected text ends it at once")
        << area << Clip(QString()) << Clip(QStringLiteral("m")) << unreadable << copied << QString() << false;
    QTest::newRow("text markers") << area << Clip() << Clip(QStringLiteral(" marked\n")) << unreadable << copied
                                  << QStringLiteral(" marked\n") << false;
    QTest::newRow("white-space markers copy instead") << area << Clip() << Clip(QStringLiteral("  \n\t ")) << unreadable
                                                      << copied << QStringLiteral("copied") << true;
    QTest::newRow("caret with nothing selected")
        << area << Clip() << Clip() << QVariant(QPoint(4, 0)) << copied << QString() << false;
    QTest::newRow("unreadable selection is copied")
        << area << Clip() << Clip() << QVariant(QPoint(0, 5)) << copied << QStringLiteral("copied") << true;
    QTest::newRow("no range is copied") << area << Clip() << Clip() << unreadable << copied << QStringLiteral("copied")
                                        << true;
    QTest::newRow("table is never copied")
        << QStringLiteral("AXTable") << Clip() << Clip() << unreadable << copied << QString() << false;
    QTest::newRow("list with a selection is never copied")
        << QStringLiteral("AXList") << Clip() << Clip() << QVariant(QPoint(0, 2)) << copied << QString() << false;
    QTest::newRow("copy of white space is empty")
        << area << Clip() << Clip() << unreadable << Clip(QStringLiteral(" \n ")) << QString() << true;
    QTest::newRow("copy keeps leading spaces")
        << area << Clip() << Clip() << unreadable << Clip(QStringLiteral("  indented")) << QStringLiteral("  indented")
        << true;
    QTest::newRow("copy that brings nothing") << area << Clip() << Clip() << unreadable << Clip() << QString() << true;
}

void TestSelectedText::selectedText()
{
    QFETCH(QString, role);
    QFETCH(Clip, selectedText);
    QFETCH(Clip, markerText);
    QFETCH(QVariant, range);
    QFETCH(Clip, copyText);
    QFETCH(QString, expected);
    QFETCH(bool, copies);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {role});
    MemoryAccessibility& ax = *desktop.accessibility;
    if (selectedText)
        ax.setAttribute(field, QStringLiteral("AXSelectedText"), AXAttributeValue::fromString(*selectedText));
    else
        ax.failAttribute(field, QStringLiteral("AXSelectedText"), AXError::noValue);
    if (markerText) {
        const AXAttributeValue markers = AXAttributeValue::fromOther(QStringLiteral("marker-range"));
        ax.setAttribute(field, QStringLiteral("AXSelectedTextMarkerRange"), markers);
        ax.setParameterizedAttribute(
            field,
            QStringLiteral("AXStringForTextMarkerRange"),
            [markers, text = *markerText](const AXAttributeValue& parameter) -> AXAttributeResult {
                if (!(parameter == markers))
                    return {AXError::illegalArgument, std::nullopt};
                return {AXError::success, AXAttributeValue::fromString(text)};
            });
    }
    if (range.isValid()) {
        const QPoint r = range.toPoint();
        ax.setAttribute(field, QStringLiteral("AXSelectedTextRange"), AXAttributeValue::fromRange({r.x(), r.y()}));
    }
    ax.setCopyText(field, copyText);
    ax.focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));

    QCOMPARE(PendingScripts::selectedText(), std::optional(expected));
    QCOMPARE(desktop.scripting->scripts(), copies ? QList<QString>{copyScript} : QList<QString>{});
    // The copy runs off the GUI thread; the pasteboard is touched only there.
    if (copies)
        QVERIFY(desktop.scripting->runThreads().first() != QThread::currentThread());
    QCOMPARE(desktop.pasteboard->offGuiThreadCalls(), 0);
    if (selectedText)
        QCOMPARE(ax.readCount(field, QStringLiteral("AXSelectedTextMarkerRange")), 0);
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
}

void TestSelectedText::selectedTextWithoutFocusedElementCopies()
{
    MemoryDesktop desktop;
    desktop.accessibility->failSystemWideFocus(AXError::noValue);
    QCOMPARE(PendingScripts::selectedText(), std::optional(QString()));
    QCOMPARE(desktop.scripting->scripts(), QList<QString>{copyScript});
}

// An application that does not answer in time (on its first look) is asked again, not copied from: a
// copy would not reach it either, as the panel has the keyboard by then.
void TestSelectedText::busyApplicationIsAskedAgain()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea")});
    MemoryAccessibility& ax = *desktop.accessibility;
    ax.setAttribute(field, QStringLiteral("AXSelectedText"), AXAttributeValue::fromString(QStringLiteral("late")));
    ax.focus(field);
    ax.failSystemWideFocus(AXError::cannotComplete);

    std::optional<QString> answer;
    QObject context;
    ActiveApp::getSelectedText(&context, [&answer](const QString& text) { answer = text; });
    // Asked more than once while it does not answer.
    const auto focusReads = [&ax] {
        const QList<MemoryAccessibility::Read> reads = ax.reads();
        return std::count_if(reads.begin(), reads.end(), [](const MemoryAccessibility::Read& read) {
            return read.attribute == QStringLiteral("AXFocusedUIElement");
        });
    };
    QVERIFY(QTest::qWaitFor([&focusReads] { return focusReads() >= 3; }));
    QVERIFY(!answer);
    ax.failSystemWideFocus(std::nullopt);
    QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }));
    QCOMPARE(*answer, QStringLiteral("late"));
    QVERIFY(desktop.scripting->scripts().isEmpty());
}

// The panel closed while the application was still busy: it is not asked again, nothing is copied, and
// the read gives no answer.
void TestSelectedText::aCancelledReadOfABusyApplicationEnds()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea")});
    MemoryAccessibility& ax = *desktop.accessibility;
    ax.setCopyText(field, QStringLiteral("copied"));
    ax.focus(field);
    ax.failSystemWideFocus(AXError::cannotComplete);

    LogCapture log;
    std::optional<QString> answer;
    QObject context;
    const ActiveApp::SelectionRead read =
        ActiveApp::getSelectedText(&context, [&answer](const QString& text) { answer = text; });
    read.cancel();
    const QString ended = QStringLiteral("🟡 Selection: no longer asked for, the read ends");
    QVERIFY(QTest::qWaitFor([&log, &ended] { return log.lines().contains(ended); }));
    const int reads = ax.reads().size();
    // Answering now changes nothing: nobody asks any more.
    ax.failSystemWideFocus(std::nullopt);
    QVERIFY(PendingScripts::waitUntilOver());
    QCOMPARE(ax.reads().size(), reads);
    QVERIFY(!answer);
    QVERIFY(desktop.scripting->scripts().isEmpty());
}

// A selection accessibility cannot tell is read from the window the panel was opened over: the text its
// application holds highlighted, else (never in a terminal) a copy keystroke with the keyboard lent to it.
void TestSelectedText::windowOfTheHotkey_data()
{
    QTest::addColumn<Clip>("highlighted");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("loanRefused");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("copies");

    QTest::newRow("highlighted: no keystroke")
        << Clip(QStringLiteral(" high ")) << false << false << QStringLiteral(" high ") << false;
    QTest::newRow("highlighted in a terminal")
        << Clip(QStringLiteral("line")) << true << false << QStringLiteral("line") << false;
    QTest::newRow("terminal with nothing highlighted: nothing typed") << Clip() << true << false << QString() << false;
    QTest::newRow("nothing highlighted: copied") << Clip() << false << false << QStringLiteral("copied") << true;
    QTest::newRow("only white space highlighted: copied")
        << Clip(QStringLiteral(" \n")) << false << false << QStringLiteral("copied") << true;
    QTest::newRow("keyboard not lent: nothing typed") << Clip() << false << true << QString() << false;
}

void TestSelectedText::windowOfTheHotkey()
{
    QFETCH(Clip, highlighted);
    QFETCH(bool, terminal);
    QFETCH(bool, loanRefused);
    QFETCH(QString, expected);
    QFETCH(bool, copies);

    MemoryDesktop desktop;
    constexpr quint64 window = 7;
    const AXUIElement field = desktop.addField(42, {});
    desktop.accessibility->setCopyText(field, QStringLiteral("copied"));
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));
    MemoryWorkspace& workspace = *desktop.workspace;
    workspace.setHighlightedText(window, highlighted);
    if (terminal)
        workspace.setTerminalWindow(window);
    workspace.setKeyboardLoanRefused(loanRefused);
    // Another window is in front by the time the selection is read.
    workspace.setFrontmostWindow(9);

    std::optional<QString> answer;
    QObject context;
    desktop.scripting->holdRuns();
    ActiveApp::getSelectedText(&context, window, [&answer](const QString& text) { answer = text; });
    if (copies) {
        QVERIFY(QTest::qWaitFor([&desktop] { return desktop.scripting->heldRuns() == 1; }));
        QCOMPARE(workspace.keyboardLentTo(), window);
    }
    desktop.scripting->releaseRuns();
    QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }));
    QCOMPARE(*answer, expected);
    QCOMPARE(desktop.scripting->scripts(), copies ? QList<QString>{copyScript} : QList<QString>{});
    const bool lends = highlighted.value_or(QString()).trimmed().isEmpty() && !terminal;
    QCOMPARE(workspace.keyboardLoans(), int(lends));
    QCOMPARE(workspace.keyboardTakeBacks(), int(lends));
    QVERIFY(!workspace.isKeyboardLent());
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
}

void TestSelectedText::copyKeepsTheUsersClipboard_data()
{
    QTest::addColumn<Clip>("userText"); // none: the clipboard holds only an image
    QTest::addColumn<Clip>("copyText"); // none: the keystroke copies nothing
    QTest::addColumn<bool>("scriptFails");
    QTest::addColumn<QString>("expectedCopy");
    QTest::addColumn<Clip>("expectedClipboard");

    const Clip mine(QStringLiteral("mine"));
    const Clip selection(QStringLiteral("selection"));
    QTest::newRow("text clipboard comes back") << mine << selection << false << QStringLiteral("selection") << mine;
    QTest::newRow("empty text clipboard comes back")
        << Clip(QString()) << selection << false << QStringLiteral("selection") << Clip(QString());
    QTest::newRow("image clipboard comes back")
        << Clip() << selection << false << QStringLiteral("selection") << Clip();
    QTest::newRow("nothing copied, text comes back") << mine << Clip() << false << QString() << mine;
    QTest::newRow("failed script, text comes back") << mine << selection << true << QString() << mine;
    QTest::newRow("nothing copied over an image") << Clip() << Clip() << false << QString() << Clip();
}

void TestSelectedText::copyKeepsTheUsersClipboard()
{
    QFETCH(Clip, userText);
    QFETCH(Clip, copyText);
    QFETCH(bool, scriptFails);
    QFETCH(QString, expectedCopy);
    QFETCH(Clip, expectedClipboard);

    MemoryDesktop desktop;
    const AXUIElement field = desktop.addField(42, {});
    desktop.accessibility->setCopyText(field, copyText);
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(userText);
    if (scriptFails)
        desktop.scripting->setErrorDescription(QStringLiteral("{}"));

    LogCapture log;
    QCOMPARE(copySelectionWithAppleScript(), expectedCopy);
    QCOMPARE(desktop.pasteboard->string(), expectedClipboard);
    QCOMPARE(desktop.pasteboard->holdsOtherContent(), !userText.has_value());
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("🟡 AppleScript: COPY result: ")
                         + (scriptFails ? QStringLiteral("Error: {}") : kNoString)});
}

void TestSelectedText::insertTextPastesAndRestoresTheClipboard_data()
{
    QTest::addColumn<bool>("frontmost"); // false: no frontmost application
    QTest::addColumn<bool>("withIdentifier");
    QTest::addColumn<bool>("scriptFails");
    QTest::addColumn<QString>("expectedValue");

    QTest::newRow("pasted at the caret") << true << true << false << QStringLiteral("Hello world!");
    QTest::newRow("application without identifier") << true << false << false << QStringLiteral("Hello world!");
    QTest::newRow("no frontmost application") << false << true << false << QStringLiteral("Hello world!");
    QTest::newRow("failed paste") << true << true << true << QStringLiteral("Hello !");
}

void TestSelectedText::insertTextPastesAndRestoresTheClipboard()
{
    QFETCH(bool, frontmost);
    QFETCH(bool, withIdentifier);
    QFETCH(bool, scriptFails);
    QFETCH(QString, expectedValue);

    MemoryDesktop desktop;
    RunningApplication application = desktop.frontmost(QStringLiteral("Writer"), 42);
    if (!withIdentifier)
        application.bundleIdentifier.reset();
    desktop.workspace->setFrontmostApplication(frontmost ? std::optional(application) : std::nullopt);
    const AXUIElement field =
        desktop.addField(42, {QStringLiteral("AXTextArea"), QStringLiteral("Hello !"), CFRange{6, 0}});
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));
    if (scriptFails)
        desktop.scripting->setErrorDescription(QStringLiteral("{}"));

    LogCapture log;
    ActiveApp::insertText(QStringLiteral("world"));
    QVERIFY(PendingScripts::waitUntilOver());

    QCOMPARE(desktop.accessibility->storedAttribute(field, QStringLiteral("AXValue")),
             std::optional(AXAttributeValue::fromString(expectedValue)));
    QCOMPARE(desktop.scripting->scripts(), QList<QString>{pasteScript});
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
    QVERIFY(!desktop.pasteboard->lastWriteWasTransient());
    // The answer went onto the clipboard (marked transient) just for the paste, straight from what the user
    // had: a clipboard manager fills an empty clipboard with its own copy at once.
    QCOMPARE(desktop.pasteboard->history(),
             (QList<Clip>{QStringLiteral("mine"), QStringLiteral("world"), QStringLiteral("mine")}));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("🟡 AppleScript: PASTE result: ")
                         + (scriptFails ? QStringLiteral("Error: {}") : kNoString)});
}

void TestSelectedText::insertTextBringsBackAnImage()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}});
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(std::nullopt);

    ActiveApp::insertText(QStringLiteral("world"));
    QVERIFY(PendingScripts::waitUntilOver());

    QCOMPARE(desktop.accessibility->storedAttribute(field, QStringLiteral("AXValue")),
             std::optional(AXAttributeValue::fromString(QStringLiteral("world"))));
    QVERIFY(desktop.pasteboard->holdsOtherContent());
    QCOMPARE(desktop.pasteboard->string(), Clip());
}

void TestSelectedText::insertTextGivesUpWhenTheClipboardIsNotKept()
{
    // Another application puts its own text on the clipboard each time the answer is put there.
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}});
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));
    desktop.pasteboard->setTakenOverBy(QStringLiteral("theirs"));

    LogCapture log;
    ActiveApp::insertText(QStringLiteral("world"));
    QVERIFY(PendingScripts::waitUntilOver());

    QVERIFY(desktop.scripting->scripts().isEmpty());
    QCOMPARE(desktop.accessibility->storedAttribute(field, QStringLiteral("AXValue")),
             std::optional(AXAttributeValue::fromString(QString())));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("🔴 Skipping text insertion: another application kept the clipboard")});
    // Theirs is the newer text: it stays.
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("theirs")));
}

void TestSelectedText::insertTextSkipsThisProgram()
{
    MemoryDesktop desktop;
    desktop.frontmostSelf();
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));
    const auto before = desktop.pasteboard->history();

    LogCapture log;
    ActiveApp::insertText(QStringLiteral("answer"));
    QVERIFY(PendingScripts::waitUntilOver());

    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("🔴 Skipping text insertion for Optional(\"com.corbrook.tavolinai\")")});
    QVERIFY(desktop.scripting->scripts().isEmpty());
    QCOMPARE(desktop.pasteboard->history(), before);
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
}

void TestSelectedText::insertTextFromAWorkerThread()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}});
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));

    std::unique_ptr<QThread> worker(QThread::create([] { ActiveApp::insertText(QStringLiteral("from a worker")); }));
    worker->start();
    QVERIFY(worker->wait(10000)); // it only queues the paste
    QVERIFY(PendingScripts::waitUntilOver());

    QCOMPARE(desktop.accessibility->storedAttribute(field, QStringLiteral("AXValue")),
             std::optional(AXAttributeValue::fromString(QStringLiteral("from a worker"))));
    QCOMPARE(desktop.pasteboard->offGuiThreadCalls(), 0);
    QCOMPARE(desktop.scripting->runThreads().size(), 1);
    QVERIFY(desktop.scripting->runThreads().first() != QThread::currentThread());
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
}

void TestSelectedText::insertionsAndCopiesRunInOrderOffTheGuiThread()
{
    // A paste still under way when a copy is asked for: the copy waits for it, and neither holds this thread.
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Writer"), 42);
    // No selected text or range to read: only a copy tells.
    const AXUIElement field = desktop.addField(42, {QStringLiteral("AXTextArea"), QString()});
    desktop.accessibility->failAttribute(field, QStringLiteral("AXSelectedText"), AXError::noValue);
    desktop.accessibility->setCopyText(field, QStringLiteral("copied"));
    desktop.accessibility->focus(field);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));
    desktop.scripting->holdRuns();

    bool inserted = false;
    QObject context;
    ActiveApp::insertText(QStringLiteral("pasted"), &context, [&inserted] { inserted = true; });
    std::optional<QString> selection;
    ActiveApp::getSelectedText(&context, [&selection](const QString& text) { selection = text; });
    QTRY_COMPARE(desktop.scripting->heldRuns(), 1);
    QVERIFY(!inserted);
    QVERIFY(!selection);
    QCOMPARE(desktop.scripting->scripts(), QList<QString>{pasteScript});

    desktop.scripting->releaseRuns();
    QTRY_VERIFY(selection);
    QVERIFY(inserted);
    QCOMPARE(*selection, QStringLiteral("copied"));
    QCOMPARE(desktop.scripting->scripts(), (QList<QString>{pasteScript, copyScript}));
    QCOMPARE(desktop.pasteboard->offGuiThreadCalls(), 0);
    // Neither the pasted nor the copied text stays: the user's comes back after each.
    QCOMPARE(desktop.pasteboard->string(), Clip(QStringLiteral("mine")));
}

QTEST_GUILESS_MAIN(TestSelectedText)
#include "tst_SelectedText.moc"
