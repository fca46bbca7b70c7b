// Pastes into our text fields on a real X server, the prompt field, a Settings tab's fields and an onboarding
// key field, with the program holding the clipboard (or the highlighted text, for a middle click) another X
// client: stopped (SIGSTOP), the window goes on answering and no text appears; running, its text goes in at
// the cursor, or where the middle click landed. The clipboard's owner is tav_stopping_clipboard_owner, the
// highlighted text's xclip.

#include "../prompt/views/PromptViewFixture.h"
#include "accessibility/ScriptQueue.h"
#include "onboarding/OnboardingProviderKeyView.h"
#include "platform/Platform.h"
#include "platform/linux/x11/QtPasteboard.h"
#include "settings/Defaults.h"
#include "settingswindow/OllamaSettingsView.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"
#include "support/PersonKeyboard.h"
#include "ui/HotkeyRecorder.h"
#include "ui/SecureInputView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

namespace {

const QString kOwnerText = QStringLiteral("Held by a program that stops");
const QString kFieldText = QStringLiteral("abcdef");

// How long the window may take to handle an event posted as the paste arrives. A GUI thread that waits on
// the stopped owner takes Qt's clipboard timeout (5 s); this leaves room for a loaded 2-core machine running
// the sanitizer build.
constexpr qint64 responseBoundMs = 500;

enum class Field
{
    prompt,
    settingsKey,
    settingsServer,
    onboardingKey,
};

enum class Gesture
{
    ctrlV,
    shiftInsert,
    middleClick,
    menuPaste,
};

// The product's clipboard in place of the in-memory desktop's.
void useProductClipboard()
{
    PlatformServices services = Platform::services();
    services.pasteboard = std::make_shared<QtPasteboard>();
    Platform::install(services);
}

// A field of ours in a shown, active window, holding kFieldText with the keyboard and its cursor after "abc".
class ShownField
{
public:
    explicit ShownField(Field which)
    {
        switch (which) {
        case Field::prompt:
            m_prompt = std::make_unique<PromptViewFixture>();
            m_window = m_prompt->window.get();
            m_field = m_prompt->view->promptField();
            break;
        case Field::settingsKey:
        case Field::settingsServer: {
            m_desktop = std::make_unique<MemoryDesktop>();
            auto* settings = new OllamaSettingsView();
            m_owned.reset(settings);
            m_window = settings;
            m_field = which == Field::settingsKey ? settings->apiKeyInput()->field() : settings->serverURLField();
            break;
        }
        case Field::onboardingKey: {
            m_desktop = std::make_unique<MemoryDesktop>();
            auto* page = new OnboardingProviderKeyView(
                {QStringLiteral("openai2"), QStringLiteral("OpenAI"), QString(), QString()},
                Default(DefaultsKeyPath::openAIAPIKey),
                [] {},
                nullptr);
            m_owned.reset(page);
            m_window = page;
            m_field = page->keyField();
            break;
        }
        }
        useProductClipboard();
        m_window->resize(std::max(m_window->width(), 600), std::max(m_window->height(), 300));
        m_window->show();
    }

    ~ShownField()
    {
        m_owned.reset();
        m_prompt.reset();
        m_desktop.reset();
    }

    // Ready once the window is active and the field (a stored key's, once loaded) takes typing.
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(m_window, Deadline::desktopStepMs)
            || !QTest::qWaitFor([this] { return m_field->isEnabled(); }, Deadline::desktopStepMs))
            return false;
        m_field->setText(kFieldText);
        m_field->setFocus();
        m_field->setCursorPosition(3);
        return QTest::qWaitFor([this] { return m_field->hasFocus(); }, Deadline::desktopStepMs);
    }

    QLineEdit* field() const { return m_field; }

private:
    std::unique_ptr<MemoryDesktop> m_desktop;
    std::unique_ptr<PromptViewFixture> m_prompt;
    std::unique_ptr<QWidget> m_owned;
    QWidget* m_window = nullptr;
    QLineEdit* m_field = nullptr;
};

// When the event that makes the field paste arrives, an event is posted; how long the GUI thread took to get
// to it tells whether it waited on anything meanwhile.
class ResponseProbe : public QObject
{
public:
    ResponseProbe(QLineEdit* field, Gesture gesture)
        : m_field(field)
        , m_gesture(gesture)
    {
        qApp->installEventFilter(this);
    }
    ~ResponseProbe() override { qApp->removeEventFilter(this); }

    // -1 while the posted event has not been handled.
    qint64 responseMs() const { return m_responseMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && !m_triggered.isValid() && isTrigger(event)) {
            m_triggered.start();
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return false;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_responseMs = m_triggered.elapsed();
        return true;
    }

private:
    bool isTrigger(QEvent* event) const
    {
        switch (m_gesture) {
        case Gesture::ctrlV:
        case Gesture::shiftInsert:
            return event->type() == QEvent::KeyPress
                && static_cast<QKeyEvent*>(event)->key() == (m_gesture == Gesture::ctrlV ? Qt::Key_V : Qt::Key_Insert);
        case Gesture::middleClick:
            return event->type() == QEvent::MouseButtonRelease
                && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        case Gesture::menuPaste:
            return event->type() == QEvent::ContextMenu;
        }
        return false;
    }

    QLineEdit* m_field;
    Gesture m_gesture;
    QElapsedTimer m_triggered;
    qint64 m_responseMs = -1;
};

xcb_connection_t* guiConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t internAtom(const char* name)
{
    xcb_connection_t* c = guiConnection();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The window holding the selection, asked of the server (which sends its owner nothing).
xcb_window_t selectionOwner(xcb_atom_t selection)
{
    xcb_connection_t* c = guiConnection();
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &free);
    return reply ? reply->owner : XCB_NONE;
}

// The position's point in the field on the screen, between the characters before and after it.
QPoint screenPointAt(QLineEdit* field, int position)
{
    const int kept = field->cursorPosition();
    field->setCursorPosition(position);
    const QPoint point = field->mapToGlobal(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    field->setCursorPosition(kept);
    return point;
}

QMenu* shownMenu(QLineEdit* field)
{
    const QList<QMenu*> menus = field->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        if (menu->isVisible())
            return menu;
    }
    // Qt's own menu has no parent.
    const QWidgetList popups = QApplication::topLevelWidgets();
    for (QWidget* popup : popups) {
        if (auto* menu = qobject_cast<QMenu*>(popup); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Gesture)

class TestTextFieldPasteOnDesktop : public QObject
{
    Q_OBJECT

private:
    DesktopDriver m_desktop;
    std::unique_ptr<PersonKeyboard> m_keyboard;
    std::unique_ptr<QProcess> m_owner;

    // The clipboard's owner for the paste keys and the menu, the highlighted text's for a middle click.
    void startOwner(Gesture gesture)
    {
        m_owner = std::make_unique<QProcess>();
        m_owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (gesture != Gesture::middleClick) {
            m_owner->start(QStringLiteral(TAV_STOPPING_OWNER_BINARY), {kOwnerText});
            QVERIFY(m_owner->waitForStarted());
            QVERIFY2(
                QTest::qWaitFor([this] { return m_owner->canReadLine() && m_owner->readLine().trimmed() == "owned"; },
                                Deadline::desktopStepMs),
                "the owner did not take the clipboard");
            return;
        }
        const xcb_window_t before = selectionOwner(XCB_ATOM_PRIMARY);
        m_owner->setStandardOutputFile(QProcess::nullDevice());
        m_owner->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
        QVERIFY(m_owner->waitForStarted());
        m_owner->write(kOwnerText.toUtf8());
        m_owner->closeWriteChannel();
        QVERIFY2(QTest::qWaitFor(
                     [before] {
                         const xcb_window_t owner = selectionOwner(XCB_ATOM_PRIMARY);
                         return owner != XCB_NONE && owner != before;
                     },
                     Deadline::desktopStepMs),
                 "xclip did not take PRIMARY");
    }

    // SIGSTOP, and its parent sees it stopped (the state is left to be seen).
    bool stopOwner()
    {
        const pid_t pid = pid_t(m_owner->processId());
        if (::kill(pid, SIGSTOP) != 0)
            return false;
        return QTest::qWaitFor(
            [pid] {
                siginfo_t info{};
                return ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid
                    && info.si_code == CLD_STOPPED;
            },
            Deadline::desktopStepMs);
    }

    // The gesture as a person makes it on the field: keys held and let go at a person's pace, the pointer
    // moved to the place and clicked there.
    void perform(QLineEdit* field, Gesture gesture)
    {
        switch (gesture) {
        case Gesture::ctrlV:
            QVERIFY(m_keyboard->shortcut({QStringLiteral("Control_L")}, "v", false));
            return;
        case Gesture::shiftInsert:
            QVERIFY(m_keyboard->shortcut({QStringLiteral("Shift_L")}, "Insert", true));
            return;
        case Gesture::middleClick: {
            const QPoint at = screenPointAt(field, 1);
            m_desktop.movePointer(at.x(), at.y());
            m_desktop.click(2);
            return;
        }
        case Gesture::menuPaste: {
            const QPoint at = screenPointAt(field, 5);
            m_desktop.movePointer(at.x(), at.y());
            m_desktop.click(3);
            return;
        }
        }
    }

    // The menu's Paste, chosen by its key once the menu shows.
    void chooseMenuPaste(QLineEdit* field)
    {
        QVERIFY2(QTest::qWaitFor([field] { return shownMenu(field) != nullptr; }, Deadline::desktopStepMs),
                 "no context menu");
        QVERIFY(m_keyboard->press("p"));
    }

    // Once every read queued so far has ended: a read waiting on a stopped owner ends at its bound.
    static bool readsEnded()
    {
        bool ended = false;
        QObject context;
        ScriptQueue::afterQueued(&context, [&ended] { ended = true; });
        return QTest::qWaitFor([&ended] { return ended; }, Deadline::desktopStepMs);
    }

    static void addRows()
    {
        QTest::addColumn<Field>("which");
        QTest::addColumn<Gesture>("gesture");
        QTest::newRow("prompt field, middle click") << Field::prompt << Gesture::middleClick;
        QTest::newRow("prompt field, Shift+Insert") << Field::prompt << Gesture::shiftInsert;
        QTest::newRow("Settings key, Ctrl+V") << Field::settingsKey << Gesture::ctrlV;
        QTest::newRow("Settings key, middle click") << Field::settingsKey << Gesture::middleClick;
        QTest::newRow("Settings server, Ctrl+V") << Field::settingsServer << Gesture::ctrlV;
        QTest::newRow("Settings server, context menu") << Field::settingsServer << Gesture::menuPaste;
        QTest::newRow("onboarding key, Ctrl+V") << Field::onboardingKey << Gesture::ctrlV;
        QTest::newRow("onboarding key, middle click") << Field::onboardingKey << Gesture::middleClick;
        QTest::newRow("onboarding key, context menu") << Field::onboardingKey << Gesture::menuPaste;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_desktop.isValid());
        m_keyboard = std::make_unique<PersonKeyboard>();
        QVERIFY(m_keyboard->isValid());
    }

    void cleanup()
    {
        if (!m_owner)
            return;
        ::kill(pid_t(m_owner->processId()), SIGCONT);
        m_owner->kill();
        m_owner->waitForFinished(Deadline::desktopStepMs);
        m_owner.reset();
    }

    void withTheOwnerStopped_data() { addRows(); }

    // The window handles an event posted as the paste begins at once; the field keeps its text until the
    // read has given up on the owner.
    void withTheOwnerStopped()
    {
        QFETCH(Field, which);
        QFETCH(Gesture, gesture);
        ShownField shown(which);
        QVERIFY(shown.ready());
        QLineEdit* field = shown.field();
        startOwner(gesture);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(stopOwner(), "the owner did not stop");

        const ResponseProbe probe(field, gesture);
        perform(field, gesture);
        QVERIFY2(QTest::qWaitFor([&probe] { return probe.responseMs() >= 0; }, Deadline::desktopStepMs),
                 "the gesture never reached the field");
        qInfo() << "the window answered after" << probe.responseMs() << "ms";
        QVERIFY2(probe.responseMs() < responseBoundMs,
                 qPrintable(QStringLiteral("the window answered after %1 ms").arg(probe.responseMs())));
        if (gesture == Gesture::menuPaste)
            chooseMenuPaste(field);
        QCOMPARE(field->text(), kFieldText);
        QVERIFY(readsEnded());
        QCOMPARE(field->text(), kFieldText);
    }

    void withTheOwnerRunning_data() { addRows(); }

    // The owner's text goes in at the cursor, or for a middle click where it landed (after "a").
    void withTheOwnerRunning()
    {
        QFETCH(Field, which);
        QFETCH(Gesture, gesture);
        ShownField shown(which);
        QVERIFY(shown.ready());
        QLineEdit* field = shown.field();
        startOwner(gesture);
        if (QTest::currentTestFailed())
            return;

        perform(field, gesture);
        if (gesture == Gesture::menuPaste)
            chooseMenuPaste(field);
        const QString expected = gesture == Gesture::middleClick
            ? QStringLiteral("a") + kOwnerText + QStringLiteral("bcdef")
            : QStringLiteral("abc") + kOwnerText + QStringLiteral("def");
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), expected, Deadline::desktopStepMs);
    }

    void theShortcutRecorderPastesNothing_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("owner stopped") << true;
        QTest::newRow("owner running") << false;
    }

    // The Settings window's and the onboarding's shortcut recorder takes keys: a middle click on it neither
    // waits on the highlighted text's owner nor puts that text in.
    void theShortcutRecorderPastesNothing()
    {
        QFETCH(bool, stopped);
        MemoryDesktop desktop;
        useProductClipboard();
        HotkeyRecorder recorder([] { return std::optional<HotkeyBinding>(); },
                                [](const std::optional<HotkeyBinding>&) {});
        recorder.resize(300, 40);
        recorder.show();
        QVERIFY(QTest::qWaitForWindowActive(&recorder, Deadline::desktopStepMs));
        auto* field = recorder.editor()->findChild<QLineEdit*>();
        QVERIFY(field);
        const QString shown = field->text();
        startOwner(Gesture::middleClick);
        if (QTest::currentTestFailed())
            return;
        if (stopped)
            QVERIFY2(stopOwner(), "the owner did not stop");

        const ResponseProbe probe(field, Gesture::middleClick);
        const QPoint at = field->mapToGlobal(field->rect().center());
        m_desktop.movePointer(at.x(), at.y());
        m_desktop.click(2);
        QVERIFY2(QTest::qWaitFor([&probe] { return probe.responseMs() >= 0; }, Deadline::desktopStepMs),
                 "the click never reached the recorder");
        QVERIFY2(probe.responseMs() < responseBoundMs,
                 qPrintable(QStringLiteral("the window answered after %1 ms").arg(probe.responseMs())));
        // The click has been handled: a paste of the field's own would be in by now.
        QCOMPARE(field->text(), shown);
    }
};

QTEST_MAIN(TestTextFieldPasteOnDesktop)
#include "tst_TextFieldPasteOnDesktop.moc"
