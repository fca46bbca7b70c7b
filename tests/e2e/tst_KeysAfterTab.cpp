// What the user types right after the Tab that accepts a suggestion, as the built application meets it in
// mousepad: it lands after the suggestion, in the order typed; a second Tab is a tab after it; a held Tab
// inserts once and types nothing; and when the editor never takes the paste the keyboard comes back within
// the hold's bound with nothing lost. Ollama is the loopback fixture server; keys go through XTest with a
// person's timing, the editor's text is read back through AT-SPI.

#include "ApplicationUnderTest.h"
#include "DesktopReader.h"
#include "FixtureHttpServer.h"
#include "Mousepad.h"
#include "platform/KeyboardHold.h"
#include "platform/Platform.h"
#include "support/ClipboardOwner.h"
#include "support/DesktopDriver.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <xcb/xcb.h>

using namespace DesktopReader;

namespace {

const QString kSuggestion = QStringLiteral("ld, how are you?");
const QString kText = QStringLiteral("hello wo");

// Whether another client may take the keyboard now: nobody holds it. Taken and let go at once.
bool keyboardFree()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto close = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (free) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    return free;
}

} // namespace

class TestKeysAfterTab : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureHttpServer> m_server;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_editor;
    std::unique_ptr<QProcess> m_app;
    QString m_appOutput;
    DesktopDriver m_desktop;
    QRandomGenerator m_pace{20261213};

    qint32 appPid() const { return qint32(m_app->processId()); }
    qint32 editorPid() const { return qint32(m_editor->processId()); }
    QString editorText() const { return textAreaValue(editorPid()).value_or(QString()); }

    // How long a person holds a key, and waits before the next.
    int held() { return m_pace.bounded(60, 121); }
    int between() { return m_pace.bounded(80, 201); }

    void press(int keycode, int heldMs)
    {
        m_desktop.key(keycode, true);
        if (heldMs > 0)
            QThread::msleep(heldMs);
        m_desktop.key(keycode, false);
    }

    // " And" typed as a person does (each key held a while, a pause between, Shift let go after the letter),
    // or all at once.
    void typeAnd(bool personsPace)
    {
        const int space = m_desktop.keyCode("space");
        const int shift = m_desktop.keyCode("Shift_L");
        const int a = m_desktop.keyCode("a");
        const int n = m_desktop.keyCode("n");
        const int d = m_desktop.keyCode("d");
        QVERIFY(space && shift && a && n && d);
        const auto pause = [this, personsPace] {
            if (personsPace)
                QThread::msleep(between());
        };
        press(space, personsPace ? held() : 0);
        pause();
        m_desktop.key(shift, true);
        pause();
        press(a, personsPace ? held() : 0);
        pause();
        m_desktop.key(shift, false);
        pause();
        press(n, personsPace ? held() : 0);
        pause();
        press(d, personsPace ? held() : 0);
    }

    void startEditor()
    {
        m_editor = Mousepad::open(m_files.filePath(QStringLiteral("note.txt")), kText);
        QVERIFY(m_editor);
        QVERIFY2(waitFor([this] { return visibleWindowsOf(editorPid()).size() == 1; }), "mousepad never came up");
        const QString window = visibleWindowsOf(editorPid()).constFirst();
        QVERIFY(DesktopDriver::xdotool({"windowactivate", "--sync", window}));
        QVERIFY2(waitFor([this] { return editorText() == kText; }), qPrintable(editorText()));
        QVERIFY(DesktopDriver::keys(QStringLiteral("ctrl+End")));
    }

    // The editor with "hello wor" and the suggestion for it on show.
    void suggestionOnShow()
    {
        QVERIFY(ApplicationUnderTest::writeSettings(m_server->url(), true));
        startEditor();
        if (QTest::currentTestFailed())
            return;
        m_app = ApplicationUnderTest::start(QProcessEnvironment::systemEnvironment(), m_appOutput);
        QVERIFY2(m_app, "the application did not come up");
        QVERIFY2(ApplicationUnderTest::followEditor(*m_server), "no suggestion was asked for a typed key");
        QVERIFY2(waitFor([this] { return editorText() == kText; }), qPrintable(editorText()));
        m_server->enqueue(ApplicationUnderTest::ollamaAnswer({kSuggestion}, 5));
        QVERIFY(DesktopDriver::type(QStringLiteral("r")));
        QVERIFY2(waitFor([this] { return suggestionOnScreen(appPid(), kSuggestion); }), "no suggestion is shown");
    }

    // Waits until the editor holds as many characters as wanted, then compares.
    void expectText(const QString& wanted)
    {
        QVERIFY2(waitFor([this, &wanted] { return editorText().size() >= wanted.size(); }), qPrintable(editorText()));
        QCOMPARE(editorText(), wanted);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_desktop.isValid());
        ApplicationUnderTest::installReader();
    }

    void cleanupTestCase() { Platform::install({}); }

    void init()
    {
        m_server = std::make_unique<FixtureHttpServer>();
        QVERIFY(m_server->listen());
        m_desktop.setAutoRepeat(true);
    }

    void cleanup()
    {
        if (m_editor)
            ::kill(pid_t(m_editor->processId()), SIGCONT);
        ApplicationUnderTest::stop(m_app);
        ApplicationUnderTest::stop(m_editor);
        m_server.reset();
        m_desktop.setAutoRepeat(true);
    }

    void keysTypedAfterTabFollowTheSuggestion_data()
    {
        QTest::addColumn<bool>("personsPace");
        QTest::newRow("at once") << false;
        QTest::newRow("at a person's pace") << true;
    }

    void keysTypedAfterTabFollowTheSuggestion()
    {
        QFETCH(bool, personsPace);
        suggestionOnShow();
        if (QTest::currentTestFailed())
            return;
        press(m_desktop.keyCode("Tab"), personsPace ? held() : 0);
        if (personsPace)
            QThread::msleep(between());
        typeAnd(personsPace);
        if (QTest::currentTestFailed())
            return;
        expectText(kText + QLatin1Char('r') + kSuggestion + QStringLiteral(" And"));
    }

    // The second Tab comes while the first one's paste is on its way: a tab typed after the suggestion.
    void tabTabThirtyMillisecondsApart()
    {
        suggestionOnShow();
        if (QTest::currentTestFailed())
            return;
        const int tab = m_desktop.keyCode("Tab");
        press(tab, 15);
        QThread::msleep(15);
        press(tab, 15);
        expectText(kText + QLatin1Char('r') + kSuggestion + QLatin1Char('\t'));
    }

    // Held for 2.5 s, the server repeating it all along: the suggestion goes in once, no tab with it, and the
    // log says the paste that happened.
    void heldTabInsertsOnce()
    {
        suggestionOnShow();
        if (QTest::currentTestFailed())
            return;
        const int tab = m_desktop.keyCode("Tab");
        m_desktop.key(tab, true);
        QThread::msleep(2500);
        m_desktop.key(tab, false);
        // A key typed after it is a barrier: once it is in, any tab would be before it.
        QVERIFY(DesktopDriver::type(QStringLiteral("Z")));
        expectText(kText + QLatin1Char('r') + kSuggestion + QLatin1Char('Z'));
        QVERIFY2(waitFor([this] { return m_appOutput.contains(QStringLiteral("PASTE result")); }), "no paste logged");
        QCOMPARE(m_appOutput.count(QStringLiteral("PASTE result")), 1);
    }

    // The editor stops once it has been given the paste and never takes it: the keyboard is back within the
    // hold's bound, and the keys typed meanwhile reach the editor, in their order, once it runs again (where
    // the paste then goes is the editor's affair: it inserts a paste when the text arrives).
    void keyboardComesBackWhenThePasteIsNeverTaken()
    {
        suggestionOnShow();
        if (QTest::currentTestFailed())
            return;
        const quint32 before = Barrier::clipboardOwner();
        const int tab = m_desktop.keyCode("Tab");
        QElapsedTimer sinceTab;
        sinceTab.start();
        m_desktop.key(tab, true);
        // The suggestion is on the clipboard a tenth of a second before the paste key: stopped in between,
        // the editor never asks for it.
        QVERIFY2(waitFor([before] { return Barrier::clipboardOwner() != before; }), "nothing was put on the clipboard");
        QCOMPARE(::kill(pid_t(editorPid()), SIGSTOP), 0);
        QThread::msleep(held());
        m_desktop.key(tab, false);
        QThread::msleep(between());
        typeAnd(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor([] { return keyboardFree(); }), "the keyboard stays held");
        const qint64 heldMs = sinceTab.elapsed();
        // The hold's own bound, with slack for a loaded machine.
        QVERIFY2(heldMs < KeyboardHold::bound.count() + 2000, qPrintable(QStringLiteral("held %1 ms").arg(heldMs)));
        // Said once the keyboard is back, which the server may show us first.
        QVERIFY2(waitFor([this] {
                     return m_appOutput.contains(
                         QStringLiteral("🔴 The keyboard was given back before the paste was over"));
                 }),
                 qPrintable(m_appOutput));

        QCOMPARE(::kill(pid_t(editorPid()), SIGCONT), 0);
        QVERIFY2(waitFor([this] { return editorText().contains(QStringLiteral(" And")); }), qPrintable(editorText()));
        QVERIFY2(editorText().startsWith(kText + QLatin1Char('r')), qPrintable(editorText()));
        QCOMPARE(editorText().count(QStringLiteral("And")), 1);
    }
};

QTEST_MAIN(TestKeysAfterTab)
#include "tst_KeysAfterTab.moc"
