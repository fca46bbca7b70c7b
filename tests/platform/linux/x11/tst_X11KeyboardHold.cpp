#include "platform/linux/x11/X11KeyboardHold.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/XRoundTrip.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

constexpr int timeout = Deadline::desktopStepMs;

// Whether another client may take the keyboard now. Taken and let go at once.
bool keyboardFree()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto close = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return free;
}

} // namespace

// The hold against the real X server, with a line edit of the test as the application in front: keys typed
// during a hold reach it only afterwards, behind the keys typed through the hold, and the keyboard is free
// again at the release or the bound, with no key left down.
class TestX11KeyboardHold : public QObject
{
    Q_OBJECT

private:
    DesktopDriver m_input;
    std::unique_ptr<QLineEdit> m_edit;
    std::unique_ptr<X11KeyboardHold> m_hold;
    int m_tab = 0;

    void tap(const char* key)
    {
        const int code = m_input.keyCode(key);
        m_input.key(code, true);
        m_input.key(code, false);
    }

    void beginHold()
    {
        QVERIFY(m_hold->take(quint8(m_tab)));
        tap("Tab");
        QTRY_VERIFY_WITH_TIMEOUT(m_hold->isHolding(), timeout);
    }

    // What reached the line edit: every key sent so far has been handled by then.
    QString typed()
    {
        [[maybe_unused]] const bool handled = Barrier::xRoundTrip();
        return m_edit->text();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_input.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        m_tab = m_input.keyCode("Tab");
        QVERIFY(m_tab);
    }

    void init()
    {
        m_hold = std::make_unique<X11KeyboardHold>();
        QVERIFY(m_hold->isValid());
        m_edit = std::make_unique<QLineEdit>();
        m_edit->show();
        m_edit->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(m_edit->hasFocus() && QApplication::activeWindow() == m_edit.get(), timeout);
    }

    void cleanup()
    {
        m_hold.reset();
        m_edit.reset();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), timeout);
    }

    void keysTypedDuringTheHoldFollowThePaste()
    {
        beginHold();
        tap("a");
        tap("b");
        QCOMPARE(typed(), QString());
        QVERIFY(!keyboardFree());

        const quint8 x = quint8(m_input.keyCode("x"));
        QVERIFY(m_hold->typeThrough({{x, true}, {x, false}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("x"), timeout);
        tap("c");
        QCOMPARE(typed(), QStringLiteral("x"));

        m_hold->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("xabc"), timeout);
        QVERIFY(!m_hold->isHolding());
        QVERIFY(keyboardFree());
        // The taken key itself never reached the line edit, and nothing is typed through a hold that is over.
        QVERIFY(!m_hold->typeThrough({{x, true}, {x, false}}));
        QCOMPARE(typed(), QStringLiteral("xabc"));
    }

    // The press that began the hold is claimed, once; a press that came before the key was taken began
    // nothing, and what follows the suggestion's grab is not taken for it.
    void onlyAPressThatBeganTheHoldIsClaimed()
    {
        QVERIFY(m_hold->take(quint8(m_tab)));
        m_input.key(m_tab, true);
        QVERIFY(m_hold->claimPress(quint8(m_tab)));
        QVERIFY(!m_hold->claimPress(quint8(m_tab)));
        m_input.key(m_tab, false);
        m_hold->release();
        QTRY_VERIFY_WITH_TIMEOUT(!m_hold->isHolding(), timeout);

        m_hold->leave(quint8(m_tab));
        // Its repeats would be presses that come after the take.
        m_input.setAutoRepeat(false);
        const auto repeatBack = qScopeGuard([this] { m_input.setAutoRepeat(true); });
        m_input.key(m_tab, true);
        QVERIFY(m_hold->take(quint8(m_tab)));
        QVERIFY(!m_hold->claimPress(quint8(m_tab)));
        QVERIFY(!m_hold->isHolding());
        m_input.key(m_tab, false);
    }

    void theBoundGivesTheKeyboardBack()
    {
        QElapsedTimer sinceTab;
        sinceTab.start();
        beginHold();
        tap("d");
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), timeout);
        const qint64 held = sinceTab.elapsed();
        QVERIFY2(held >= KeyboardHold::bound.count() - 100, qPrintable(QString::number(held)));
        QVERIFY2(held < KeyboardHold::bound.count() + 2000, qPrintable(QString::number(held)));
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("d"), timeout);
    }

    // The paste's keys went through and nothing takes the paste: the keyboard is back soon after them.
    void aPasteNotTakenGivesTheKeyboardBackSoonAfter()
    {
        beginHold();
        tap("e");
        const quint8 x = quint8(m_input.keyCode("x"));
        QElapsedTimer sincePaste;
        sincePaste.start();
        QVERIFY(m_hold->typeThrough({{x, true}, {x, false}}));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), timeout);
        const qint64 held = sincePaste.elapsed();
        QVERIFY2(held >= KeyboardHold::takeBound.count() - 100, qPrintable(QString::number(held)));
        QVERIFY2(held < KeyboardHold::takeBound.count() + 2000, qPrintable(QString::number(held)));
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("xe"), timeout);
    }

    // Shift still held as the keyboard goes back: the letter typed with it is a capital, and once the user
    // lets Shift go no key stays down and the next letter is small.
    void aModifierHeldAtTheReleaseIsNotLeftDown()
    {
        beginHold();
        const int shift = m_input.keyCode("Shift_L");
        m_input.key(shift, true);
        tap("a");
        m_hold->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("A"), timeout);
        m_input.key(shift, false);
        tap("b");
        QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), QStringLiteral("Ab"), timeout);
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const auto close = qScopeGuard([c] { xcb_disconnect(c); });
        xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
        QVERIFY(keymap);
        const bool anyDown = std::any_of(std::begin(keymap->keys), std::end(keymap->keys), [](quint8 b) { return b; });
        std::free(keymap);
        QVERIFY(!anyDown);
    }
};

QTEST_MAIN(TestX11KeyboardHold)
#include "tst_X11KeyboardHold.moc"
