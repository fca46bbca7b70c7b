// Pastes into our text fields on the offscreen platform: which text each gesture takes, where it goes, and
// what becomes of an answer that comes when the field no longer takes it. Reads go through the product's
// background reader against the in-memory clipboard, or are held by the test to answer when it says.

#include "accessibility/PasteboardTextRead.h"
#include "accessibility/ScriptQueue.h"
#include "support/EventLoopDrain.h"
#include "support/MemoryDesktop.h"
#include "ui/TextFieldPaste.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {

enum class Gesture
{
    ctrlV,
    shiftInsert,
    middleClick,
    menuPaste,
};

// The field's context menu as shown now; null when none is.
QMenu* shownMenu(QLineEdit* field)
{
    const QList<QMenu*> menus = field->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

QAction* menuAction(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool openMenu(QLineEdit* field)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(field, &event);
    return shownMenu(field) != nullptr;
}

// Where a click lands between the characters before and after position.
QPoint pointAt(QLineEdit* field, int position)
{
    const int kept = field->cursorPosition();
    field->setCursorPosition(position);
    const QPoint point = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    field->setCursorPosition(kept);
    return point;
}

// Performs the gesture on the field; for a middle click, at the position.
void perform(QLineEdit* field, Gesture gesture, int position)
{
    switch (gesture) {
    case Gesture::ctrlV:
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return;
    case Gesture::shiftInsert:
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        return;
    case Gesture::middleClick:
        QTest::mouseClick(field, Qt::MiddleButton, {}, pointAt(field, position));
        return;
    case Gesture::menuPaste:
        if (!openMenu(field))
            return;
        QMenu* menu = shownMenu(field);
        if (QAction* paste = menuAction(menu, QStringLiteral("&Paste")))
            paste->trigger();
        menu->close();
        return;
    }
}

// Reads the test answers itself.
struct HeldReads
{
    struct Read
    {
        PasteSource source;
        std::function<void(const QString&)> insert;
    };
    QList<Read> reads;

    TextFieldPaste::Read reader()
    {
        return [this](QObject*, PasteSource source, std::function<void(const QString&)> insert) {
            reads.append({source, std::move(insert)});
        };
    }
};

} // namespace

class TestTextFieldPaste : public QObject
{
    Q_OBJECT

private:
    // A shown field with text and its cursor after "abc".
    static std::unique_ptr<QLineEdit> makeField(TextFieldPaste::Read read)
    {
        auto field = std::make_unique<QLineEdit>(QStringLiteral("abcdef"));
        new TextFieldPaste(field.get(), std::move(read));
        field->resize(300, 30);
        field->show();
        field->setCursorPosition(3);
        return field;
    }

    static bool queueDrained()
    {
        bool drained = false;
        QObject context;
        ScriptQueue::afterQueued(&context, [&drained] { drained = true; });
        return QTest::qWaitFor([&drained] { return drained; }, Deadline::desktopStepMs);
    }

private Q_SLOTS:
    void eachGestureTakesItsText_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QString>("expected");
        // The keys and the menu at the cursor (after "abc"); the middle click where it lands (after "a").
        QTest::newRow("Ctrl+V") << Gesture::ctrlV << QStringLiteral("abcCLIPdef");
        QTest::newRow("Shift+Insert") << Gesture::shiftInsert << QStringLiteral("abcCLIPdef");
        QTest::newRow("context menu's Paste") << Gesture::menuPaste << QStringLiteral("abcCLIPdef");
        QTest::newRow("middle click") << Gesture::middleClick << QStringLiteral("aHIGHbcdef");
    }

    // Through the background reader: the clipboard's text for the keys and the menu, the highlighted text
    // for a middle click; one undo takes the paste back.
    void eachGestureTakesItsText()
    {
        QFETCH(Gesture, gesture);
        QFETCH(QString, expected);
        MemoryDesktop desktop;
        desktop.pasteboard->setUserContent(QStringLiteral("CLIP"));
        desktop.pasteboard->setUserHighlight(QStringLiteral("HIGH"));
        const std::unique_ptr<QLineEdit> field = makeField(&PasteboardTextRead::paste);

        perform(field.get(), gesture, 1);
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), expected, Deadline::desktopStepMs);
        QVERIFY(queueDrained());
        QCOMPARE(field->text(), expected);
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
    }

    void nothingToPaste_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<std::optional<QString>>("clipboard");
        QTest::addColumn<std::optional<QString>>("highlight");
        QTest::newRow("empty clipboard") << Gesture::ctrlV << std::optional<QString>(QString())
                                         << std::optional<QString>(QStringLiteral("HIGH"));
        QTest::newRow("an image on the clipboard")
            << Gesture::ctrlV << std::optional<QString>() << std::optional<QString>(QStringLiteral("HIGH"));
        QTest::newRow("nothing highlighted")
            << Gesture::middleClick << std::optional<QString>(QStringLiteral("CLIP")) << std::optional<QString>();
    }

    // The read ends with no text: the field stays as it was, with nothing to undo.
    void nothingToPaste()
    {
        QFETCH(Gesture, gesture);
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(std::optional<QString>, highlight);
        MemoryDesktop desktop;
        desktop.pasteboard->setUserContent(clipboard);
        desktop.pasteboard->setUserHighlight(highlight);
        const std::unique_ptr<QLineEdit> field = makeField(&PasteboardTextRead::paste);

        perform(field.get(), gesture, 1);
        QVERIFY(queueDrained());
        QVERIFY(Barrier::drainEventLoop());
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
        QVERIFY(!field->isUndoAvailable());
    }

    void aLateAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("disabled") << QStringLiteral("disabled");
        QTest::newRow("read-only") << QStringLiteral("read-only");
        QTest::newRow("gone") << QStringLiteral("gone");
    }

    void aLateAnswerIsDropped()
    {
        QFETCH(QString, meanwhile);
        HeldReads held;
        std::unique_ptr<QLineEdit> field = makeField(held.reader());
        QPointer<QLineEdit> watched = field.get();

        perform(field.get(), Gesture::ctrlV, 0);
        QCOMPARE(held.reads.size(), 1);
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
        if (meanwhile == QStringLiteral("disabled"))
            field->setEnabled(false);
        else if (meanwhile == QStringLiteral("read-only"))
            field->setReadOnly(true);
        else
            field.reset();
        held.reads.first().insert(QStringLiteral("LATE"));
        if (watched) {
            QCOMPARE(watched->text(), QStringLiteral("abcdef"));
            // The same answer once the field takes pastes again goes in: only the field's state dropped it.
            watched->setEnabled(true);
            watched->setReadOnly(false);
            held.reads.first().insert(QStringLiteral("LATE"));
            QCOMPARE(watched->text(), QStringLiteral("abcLATEdef"));
        }
    }

    void aFieldThatTakesNoPasteAsksNothing_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("Ctrl+V, read-only") << Gesture::ctrlV << true;
        QTest::newRow("middle click, read-only") << Gesture::middleClick << true;
        QTest::newRow("menu, read-only") << Gesture::menuPaste << true;
        QTest::newRow("Ctrl+V, disabled") << Gesture::ctrlV << false;
        QTest::newRow("middle click, disabled") << Gesture::middleClick << false;
    }

    void aFieldThatTakesNoPasteAsksNothing()
    {
        QFETCH(Gesture, gesture);
        QFETCH(bool, readOnly);
        HeldReads held;
        const std::unique_ptr<QLineEdit> field = makeField(held.reader());
        if (readOnly)
            field->setReadOnly(true);
        else
            field->setEnabled(false);

        perform(field.get(), gesture, 1);
        QVERIFY(held.reads.isEmpty());
        QCOMPARE(field->text(), QStringLiteral("abcdef"));
    }

    void theMenu_data()
    {
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::addColumn<bool>("givesTextAway");
        QTest::newRow("shown") << QLineEdit::Normal << true;
        QTest::newRow("masked") << QLineEdit::Password << false;
    }

    // Paste is offered with nothing known of the clipboard (here: empty); a masked field offers no cut or copy
    // of its text, as the field's own menu does.
    void theMenu()
    {
        QFETCH(QLineEdit::EchoMode, echo);
        QFETCH(bool, givesTextAway);
        HeldReads held;
        const std::unique_ptr<QLineEdit> field = makeField(held.reader());
        field->setEchoMode(echo);
        field->setSelection(1, 2);

        QVERIFY(openMenu(field.get()));
        QMenu* menu = shownMenu(field.get());
        QVERIFY(menuAction(menu, QStringLiteral("&Paste"))->isEnabled());
        QCOMPARE(menuAction(menu, QStringLiteral("Cu&t"))->isEnabled(), givesTextAway);
        QCOMPARE(menuAction(menu, QStringLiteral("&Copy"))->isEnabled(), givesTextAway);
        QVERIFY(menuAction(menu, QStringLiteral("Delete"))->isEnabled());
        QVERIFY(held.reads.isEmpty());

        menuAction(menu, QStringLiteral("&Paste"))->trigger();
        QCOMPARE(held.reads.size(), 1);
        QCOMPARE(held.reads.first().source, PasteSource::clipboard);
        held.reads.first().insert(QStringLiteral("KEY"));
        QCOMPARE(field->text(), QStringLiteral("aKEYdef"));
        menu->close();
        // Gone once closed: no menu piles up under the field.
        QTRY_VERIFY(field->findChildren<QMenu*>().isEmpty());
    }
};

QTEST_MAIN(TestTextFieldPaste)
#include "tst_TextFieldPaste.moc"
