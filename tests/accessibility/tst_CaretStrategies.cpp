#include "LogCapture.h"
#include "accessibility/AXTextCursor.h"
#include "accessibility/AXTextObserver.h"
#include "support/MemoryDesktop.h"

#include <QTest>

namespace {

using Location = std::optional<AXTextObserver::CursorLocation>;
using Strategy = Location (*)(const AXUIElement&, bool);

const QString kValue = QStringLiteral("AXValue");
const QPointF kPosition(100, 200);
const QSizeF kSize(300, 40);

std::optional<QPointF> pointOf(const Location& location)
{
    return location ? std::optional<QPointF>(location->point) : std::nullopt;
}

// Bounds answered per range: a character (length 1) and any other range may differ; none fails.
void setBounds(MemoryDesktop& desktop,
               const AXUIElement& element,
               std::optional<QRectF> character,
               std::optional<QRectF> selection)
{
    desktop.accessibility->setParameterizedAttribute(
        element,
        QStringLiteral("AXBoundsForRange"),
        [character, selection](const AXAttributeValue& parameter) -> AXAttributeResult {
            const auto range = parameter.rangeValue();
            if (!range)
                return {AXError::illegalArgument, std::nullopt};
            const auto bounds = range->length == 1 ? character : selection;
            if (!bounds)
                return {AXError::cannotComplete, std::nullopt};
            return {AXError::success, AXAttributeValue::fromRect(*bounds)};
        });
}

// A text element with one line child per text, each with a static-text first child and a height.
void addLines(MemoryDesktop& desktop, const AXUIElement& element, const QStringList& lines, double height)
{
    for (const QString& text : lines) {
        const AXUIElement line = desktop.accessibility->addElement(element, QStringLiteral("AXGroup"));
        desktop.accessibility->setAttribute(line, QStringLiteral("AXSize"), AXAttributeValue::fromSize({300, height}));
        const AXUIElement part = desktop.accessibility->addElement(line, QStringLiteral("AXStaticText"));
        desktop.accessibility->setAttribute(part, kValue, AXAttributeValue::fromString(text));
    }
}

} // namespace

class TestCaretStrategies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cursorPoint_data();
    void cursorPoint();
    void estimateCursorPosition_data();
    void estimateCursorPosition();
    void textEditCaretAfterText_data();
    void textEditCaretAfterText();
    void textEditMeasuresAnEmptyFieldOnce();
    void textEditMeasurementWithoutBounds();
    void textEditMeasurementAtTheLeftEdge();
    void textEditMeasurementRestoresAFailedValueRead();
    void notes_data();
    void notes();
    void browserTextFieldReportsTheFocusedElement();
    void slack_data();
    void slack();
    void sparkDesktop_data();
    void sparkDesktop();
    void withoutPositionNothing_data();
    void withoutPositionNothing();
};

void TestCaretStrategies::cursorPoint_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("index 0 is the origin on any line") << qint64(0) << qint64(5) << QPointF(100, 200);
    QTest::newRow("index 3 on line 2") << qint64(3) << qint64(2) << QPointF(114, 220);
    QTest::newRow("line 0 lies one line up") << qint64(2) << qint64(0) << QPointF(107, 180);
}

void TestCaretStrategies::cursorPoint()
{
    QFETCH(qint64, index);
    QFETCH(qint64, line);
    QFETCH(QPointF, expected);
    QCOMPARE(AXTextCursor::shared().cursorPoint(index, line, QPointF(100, 200), 7, 20), expected);
}

void TestCaretStrategies::estimateCursorPosition_data()
{
    QTest::addColumn<QVariant>("range");          // QPoint(location, length); invalid: none
    QTest::addColumn<double>("lineNumber");       // NaN: unreadable
    QTest::addColumn<double>("firstChildHeight"); // 0: no children
    QTest::addColumn<bool>("hasSize");
    QTest::addColumn<QVariant>("expected"); // QPointF; invalid: nothing

    const double unreadable = qQNaN();
    const QVariant nothing;
    // width 10, height 20, y adjust 8, x fallback 5, y fallback 6
    QTest::newRow("caret at 2, line unreadable: one width right, one line and the adjust up")
        << QVariant(QPoint(2, 0)) << unreadable << 0.0 << true << QVariant(QPointF(110, 172));
    QTest::newRow("caret at 0 is the position less the adjust")
        << QVariant(QPoint(0, 0)) << 4.0 << 0.0 << true << QVariant(QPointF(100, 192));
    QTest::newRow("caret on line 2 uses the first child's height")
        << QVariant(QPoint(3, 0)) << 2.0 << 30.0 << true << QVariant(QPointF(120, 222));
    QTest::newRow("caret needs the size") << QVariant(QPoint(3, 0)) << 1.0 << 0.0 << false << nothing;
    QTest::newRow("selection uses the fallbacks")
        << QVariant(QPoint(1, 3)) << 1.0 << 0.0 << false << QVariant(QPointF(105, 194));
    QTest::newRow("no range uses the fallbacks") << QVariant() << 1.0 << 0.0 << true << QVariant(QPointF(105, 194));
}

void TestCaretStrategies::estimateCursorPosition()
{
    QFETCH(QVariant, range);
    QFETCH(double, lineNumber);
    QFETCH(double, firstChildHeight);
    QFETCH(bool, hasSize);
    QFETCH(QVariant, expected);

    MemoryDesktop desktop;
    MemoryDesktop::Field f;
    f.position = kPosition;
    if (hasSize)
        f.size = kSize;
    if (range.isValid())
        f.range = CFRange{range.toPoint().x(), range.toPoint().y()};
    if (!qIsNaN(lineNumber))
        f.lineNumber = qint64(lineNumber);
    const AXUIElement element = desktop.addField(7, f);
    if (firstChildHeight > 0)
        addLines(desktop, element, {QStringLiteral("a"), QStringLiteral("b")}, firstChildHeight);

    const auto estimate = AXTextCursor::shared().estimateCursorPosition(element, 6, 5, 8, 10, 20);
    QCOMPARE(estimate.has_value(), expected.isValid());
    if (estimate)
        QCOMPARE(*estimate, expected.toPointF());
}

void TestCaretStrategies::textEditCaretAfterText_data()
{
    QTest::addColumn<QVariant>("characterBounds"); // QRectF; invalid: unavailable
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QStringList>("expectedLog");

    QTest::newRow("bounds at x 40") << QVariant(QRectF(40, 300, 7, 16)) << QVariant(QPointF(45, 300)) << QStringList();
    QTest::newRow("bounds at x 0 give nothing") << QVariant(QRectF(0, 300, 7, 16)) << QVariant() << QStringList();
    QTest::newRow("no bounds fall back to the selection bounds")
        << QVariant() << QVariant(QPointF(60, 310))
        << QStringList{QStringLiteral("🔴 Could not fetch bounds for the previous character.")};
}

void TestCaretStrategies::textEditCaretAfterText()
{
    QFETCH(QVariant, characterBounds);
    QFETCH(QVariant, expected);
    QFETCH(QStringList, expectedLog);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    const AXUIElement element =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QStringLiteral("a"), CFRange{1, 0}, kPosition, kSize});
    setBounds(desktop,
              element,
              characterBounds.isValid() ? std::optional(characterBounds.toRectF()) : std::nullopt,
              QRectF(60, 310, 0, 16));

    LogCapture log;
    const Location location = AXTextObserver::textEditCursorLocation(element, false);
    QCOMPARE(pointOf(location).has_value(), expected.isValid());
    if (location) {
        QCOMPARE(location->point, expected.toPointF());
        QCOMPARE(location->element, element);
    }
    QCOMPARE(log.lines(), expectedLog);
}

void TestCaretStrategies::textEditMeasuresAnEmptyFieldOnce()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    MemoryAccessibility& ax = *desktop.accessibility;
    const AXUIElement first =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, kPosition, kSize});
    // Bounds exist only while the field holds the measuring space.
    ax.setParameterizedAttribute(
        first, QStringLiteral("AXBoundsForRange"), [&](const AXAttributeValue&) -> AXAttributeResult {
            if (ax.storedAttribute(first, kValue) != AXAttributeValue::fromString(QStringLiteral(" ")))
                return {AXError::cannotComplete, std::nullopt};
            return {AXError::success, AXAttributeValue::fromRect(QRectF(300, 400, 6, 16))};
        });

    const Location measured = AXTextObserver::textEditCursorLocation(first, true);
    QCOMPARE(pointOf(measured), std::optional(QPointF(300, 400)));
    QCOMPARE(measured->element, first);
    QCOMPARE(ax.storedAttribute(first, kValue), std::optional(AXAttributeValue::fromString(QString())));
    const auto sets = ax.sets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0).value, AXAttributeValue::fromString(QStringLiteral(" ")));
    QCOMPARE(sets.at(1).value, AXAttributeValue::fromString(QString()));

    // Another window's empty field of the same application gets the kept point, untouched.
    const AXUIElement second =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, QPointF(900, 900), kSize});
    ax.clearLog();
    const Location cached = AXTextObserver::textEditCursorLocation(second, true);
    QCOMPARE(pointOf(cached), std::optional(QPointF(300, 400)));
    QCOMPARE(cached->element, second);
    QVERIFY(ax.sets().isEmpty());

    // Under another application name the field is measured again.
    desktop.frontmost(QStringLiteral("Notes"), 7);
    const Location other = AXTextObserver::textEditCursorLocation(second, true);
    QVERIFY(!other); // second has no bounds at all
    QCOMPARE(ax.sets().size(), 2);

    // The failed measurement kept what TextEdit's had found.
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    ax.clearLog();
    QCOMPARE(pointOf(AXTextObserver::textEditCursorLocation(second, true)), std::optional(QPointF(300, 400)));
    QVERIFY(ax.sets().isEmpty());
}

void TestCaretStrategies::textEditMeasurementWithoutBounds()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    // Caret at the very start of a field with text: measured the same way.
    const AXUIElement element = desktop.addField(
        7, {QStringLiteral("AXTextArea"), QStringLiteral("Existing text"), CFRange{0, 0}, kPosition, kSize});
    setBounds(desktop, element, std::nullopt, std::nullopt);

    QVERIFY(!AXTextObserver::textEditCursorLocation(element, true));
    QCOMPARE(desktop.accessibility->storedAttribute(element, kValue),
             std::optional(AXAttributeValue::fromString(QStringLiteral("Existing text"))));
    QCOMPARE(desktop.accessibility->sets().size(), 2);

    // The same field is not measured again; another one is.
    QVERIFY(!AXTextObserver::textEditCursorLocation(element, false));
    QCOMPARE(desktop.accessibility->sets().size(), 2);
    const AXUIElement other =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, kPosition, kSize});
    setBounds(desktop, other, QRectF(20, 30, 5, 16), std::nullopt);
    QCOMPARE(pointOf(AXTextObserver::textEditCursorLocation(other, false)), std::optional(QPointF(20, 30)));
    QCOMPARE(desktop.accessibility->sets().size(), 4);
}

void TestCaretStrategies::textEditMeasurementAtTheLeftEdge()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    const AXUIElement element =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, kPosition, kSize});
    setBounds(desktop, element, QRectF(0, 0, 0, 0), std::nullopt);

    QCOMPARE(pointOf(AXTextObserver::textEditCursorLocation(element, true)), std::optional(kPosition));
    // The element's position is what is kept for the next empty field.
    const AXUIElement next =
        desktop.addField(7, {QStringLiteral("AXTextArea"), QString(), CFRange{0, 0}, QPointF(900, 900), kSize});
    desktop.accessibility->clearLog();
    QCOMPARE(pointOf(AXTextObserver::textEditCursorLocation(next, true)), std::optional(kPosition));
    QVERIFY(desktop.accessibility->sets().isEmpty());
}

void TestCaretStrategies::textEditMeasurementRestoresAFailedValueRead()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("TextEdit"), 7);
    const AXUIElement element =
        desktop.addField(7, {QStringLiteral("AXTextArea"), std::nullopt, CFRange{0, 0}, kPosition, kSize});
    desktop.accessibility->failAttribute(element, kValue, AXError::noValue);
    setBounds(desktop, element, std::nullopt, std::nullopt);

    QVERIFY(!AXTextObserver::textEditCursorLocation(element, true));
    const auto sets = desktop.accessibility->sets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.last().value, AXAttributeValue::fromString(QString()));
}

void TestCaretStrategies::notes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QPoint>("range");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("not a text area") << QStringLiteral("AXTextField") << QPoint(0, 0) << QVariant();
    QTest::newRow("empty caret at the start is the position")
        << QStringLiteral("AXTextArea") << QPoint(0, 0) << QVariant(kPosition);
    QTest::newRow("otherwise as TextEdit")
        << QStringLiteral("AXTextArea") << QPoint(4, 0) << QVariant(QPointF(45, 300));
}

void TestCaretStrategies::notes()
{
    QFETCH(QString, role);
    QFETCH(QPoint, range);
    QFETCH(QVariant, expected);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Notes"), 7);
    const AXUIElement element =
        desktop.addField(7, {role, QStringLiteral("text"), CFRange{range.x(), range.y()}, kPosition, kSize});
    setBounds(desktop, element, QRectF(40, 300, 7, 16), std::nullopt);

    const Location location = AXTextObserver::notesCursorLocation(element, false);
    QCOMPARE(location.has_value(), expected.isValid());
    if (location)
        QCOMPARE(location->point, expected.toPointF());
    QVERIFY(desktop.accessibility->sets().isEmpty());
}

void TestCaretStrategies::browserTextFieldReportsTheFocusedElement()
{
    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Safari"), 7);
    const AXUIElement notified =
        desktop.addField(7, {QStringLiteral("AXTextField"), QStringLiteral("a"), CFRange{1, 0}, kPosition, kSize});
    const AXUIElement focused =
        desktop.addField(7, {QStringLiteral("AXTextField"), QStringLiteral("b"), CFRange{1, 0}, kPosition, kSize});
    desktop.setBoundsForRange(notified, QRectF(10, 10, 1, 1));
    desktop.setBoundsForRange(focused, QRectF(50, 60, 1, 16));
    desktop.accessibility->focus(focused);

    LogCapture log;
    const Location location = AXTextObserver::browserCursorLocation(notified, false);
    QCOMPARE(pointOf(location), std::optional(QPointF(55, 55)));
    QCOMPARE(location->element, focused);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("🟡 Browser: Element Role — AXTextField")});

    const AXUIElement button =
        desktop.addField(7, {QStringLiteral("AXButton"), QString(), std::nullopt, kPosition, kSize});
    QVERIFY(!AXTextObserver::browserCursorLocation(button, false));
}

void TestCaretStrategies::slack_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("expected");

    // Text area estimate: caret at 2 on line 1 with width 7 -> (107, 200 - 8); then + (20 or 15, 15).
    QTest::newRow("short text area value adds 20")
        << QStringLiteral("AXTextArea") << QStringLiteral("abc") << QVariant(QPointF(127, 207));
    QTest::newRow("four characters add 15")
        << QStringLiteral("AXTextArea") << QStringLiteral("abcd") << QVariant(QPointF(122, 207));
    QTest::newRow("text field uses the bounds")
        << QStringLiteral("AXTextField") << QStringLiteral("abc") << QVariant(QPointF(65, 300));
    QTest::newRow("other roles give nothing") << QStringLiteral("AXStaticText") << QStringLiteral("abc") << QVariant();
}

void TestCaretStrategies::slack()
{
    QFETCH(QString, role);
    QFETCH(QString, value);
    QFETCH(QVariant, expected);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Slack"), 7);
    const AXUIElement element = desktop.addField(7, {role, value, CFRange{2, 0}, kPosition, kSize, std::nullopt, 1});
    desktop.setBoundsForRange(element, QRectF(60, 300, 1, 16));
    desktop.accessibility->focus(element);

    const Location location = AXTextObserver::slackCursorLocation(element, false);
    QCOMPARE(location.has_value(), expected.isValid());
    if (location)
        QCOMPARE(location->point, expected.toPointF());
}

void TestCaretStrategies::sparkDesktop_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QVariant>("range");         // QPoint; invalid: none
    QTest::addColumn<int>("lineNumber");         // 0: unreadable
    QTest::addColumn<int>("numberOfCharacters"); // -1: unreadable
    QTest::addColumn<QStringList>("lines");      // line children (height 18) with static text
    QTest::addColumn<QVariant>("expected");

    const QVariant start(QPoint(0, 0));
    const QStringList none;
    // Caret at the start: column 1 with characters, else 0; line height 22 without children.
    QTest::newRow("start, Subject shown by the placeholder") << QStringLiteral("Subject") << QStringLiteral("Subject")
                                                             << start << 0 << 7 << none << QVariant(QPointF(170, 185));
    QTest::newRow("start, empty value with placeholder")
        << QString() << QStringLiteral("Subject") << start << 0 << 0 << none << QVariant(QPointF(170, 185));
    QTest::newRow("start, text below the placeholder") << QStringLiteral("Hello") << QStringLiteral("Subject") << start
                                                       << 2 << 5 << none << QVariant(QPointF(170, 232));
    QTest::newRow("start, no placeholder, line 2")
        << QStringLiteral("Hello") << QString() << start << 2 << 5 << none << QVariant(QPointF(100, 222));
    QTest::newRow("start, no placeholder, no characters")
        << QString() << QString() << start << 2 << 0 << none << QVariant(QPointF(100, 200));
    // Caret after text.
    QTest::newRow("after text showing the placeholder prefix")
        << QStringLiteral("Enter text here") << QStringLiteral("Write") << QVariant(QPoint(5, 0)) << 1 << 15 << none
        << QVariant(QPointF(178, 210));
    QTest::newRow("after text on one line") << QStringLiteral("Hi there") << QString() << QVariant(QPoint(8, 0)) << 1
                                            << 8 << none << QVariant(QPointF(170, 200));
    QTest::newRow("after text on line 2 of 3, counted")
        << QStringLiteral("line one\nline two\nline three") << QString() << QVariant(QPoint(12, 0)) << 2 << 27
        << QStringList{QStringLiteral("line one"), QStringLiteral("line two"), QStringLiteral("line three")}
        << QVariant(QPointF(85, 218));
    QTest::newRow("after text on line 2 of 3 with a placeholder")
        << QStringLiteral("line one\nline two\nline three") << QStringLiteral("Write") << QVariant(QPoint(12, 0)) << 2
        << 27 << QStringList{QStringLiteral("line one"), QStringLiteral("line two"), QStringLiteral("line three")}
        << QVariant(QPointF(175, 228));
    QTest::newRow("after text on the last line, not counted")
        << QStringLiteral("one\ntwo") << QString() << QVariant(QPoint(6, 0)) << 2 << 7
        << QStringList{QStringLiteral("one"), QStringLiteral("two")} << QVariant(QPointF(100, 218));
    QTest::newRow("after text, one line, placeholder, no count")
        << QStringLiteral("Subject") << QStringLiteral("Subject") << QVariant(QPoint(7, 0)) << 1 << 7 << none
        << QVariant(QPointF(260, 200 - 22 / 1.2));
    // Any other range.
    QTest::newRow("selection is the position") << QStringLiteral("Hello") << QStringLiteral("Subject")
                                               << QVariant(QPoint(1, 3)) << 1 << 5 << none << QVariant(kPosition);
    QTest::newRow("no range is the position")
        << QStringLiteral("Hello") << QString() << QVariant() << 1 << 5 << none << QVariant(kPosition);
}

void TestCaretStrategies::sparkDesktop()
{
    QFETCH(QString, value);
    QFETCH(QString, placeholder);
    QFETCH(QVariant, range);
    QFETCH(int, lineNumber);
    QFETCH(int, numberOfCharacters);
    QFETCH(QStringList, lines);
    QFETCH(QVariant, expected);

    MemoryDesktop desktop;
    desktop.frontmost(QStringLiteral("Spark Desktop"), 7);
    MemoryDesktop::Field f{QStringLiteral("AXTextArea"), value};
    f.position = kPosition;
    f.size = kSize;
    if (!placeholder.isEmpty())
        f.placeholder = placeholder;
    if (range.isValid())
        f.range = CFRange{range.toPoint().x(), range.toPoint().y()};
    if (lineNumber > 0)
        f.lineNumber = lineNumber;
    const AXUIElement element = desktop.addField(7, f);
    if (numberOfCharacters >= 0)
        desktop.accessibility->setAttribute(
            element, QStringLiteral("AXNumberOfCharacters"), AXAttributeValue::fromNumber(numberOfCharacters));
    addLines(desktop, element, lines, 18);

    const Location location = AXTextObserver::sparkDesktopCursorLocation(element, false);
    QCOMPARE(location.has_value(), expected.isValid());
    if (location) {
        QCOMPARE(location->point, expected.toPointF());
        QCOMPARE(location->element, element);
    }
}

void TestCaretStrategies::withoutPositionNothing_data()
{
    QTest::addColumn<QString>("strategy");
    QTest::addColumn<QPoint>("range");

    QTest::newRow("Code") << QStringLiteral("Code") << QPoint(2, 0);
    QTest::newRow("Notes at the start") << QStringLiteral("Notes") << QPoint(0, 0);
    QTest::newRow("TextEdit measured at the left edge") << QStringLiteral("TextEdit") << QPoint(0, 0);
    QTest::newRow("browser text area") << QStringLiteral("Safari") << QPoint(2, 0);
    QTest::newRow("browser text area selection") << QStringLiteral("Safari") << QPoint(0, 2);
    QTest::newRow("Slack text area") << QStringLiteral("Slack") << QPoint(2, 0);
    QTest::newRow("Spark Desktop at the start") << QStringLiteral("Spark Desktop") << QPoint(0, 0);
    QTest::newRow("Spark Desktop after text") << QStringLiteral("Spark Desktop") << QPoint(2, 0);
    QTest::newRow("Spark Desktop selection") << QStringLiteral("Spark Desktop") << QPoint(0, 2);
}

void TestCaretStrategies::withoutPositionNothing()
{
    QFETCH(QString, strategy);
    QFETCH(QPoint, range);

    const QHash<QString, Strategy> strategies{
        {QStringLiteral("Code"), &AXTextObserver::codeCursorLocation},
        {QStringLiteral("Notes"), &AXTextObserver::notesCursorLocation},
        {QStringLiteral("TextEdit"), &AXTextObserver::textEditCursorLocation},
        {QStringLiteral("Safari"), &AXTextObserver::browserCursorLocation},
        {QStringLiteral("Slack"), &AXTextObserver::slackCursorLocation},
        {QStringLiteral("Spark Desktop"), &AXTextObserver::sparkDesktopCursorLocation},
    };

    MemoryDesktop desktop;
    desktop.frontmost(strategy, 7);
    const AXUIElement element = desktop.addField(
        7, {QStringLiteral("AXTextArea"), QStringLiteral("ab"), CFRange{range.x(), range.y()}, std::nullopt, kSize});
    desktop.accessibility->failAttribute(element, QStringLiteral("AXPosition"), AXError::cannotComplete);
    setBounds(desktop, element, QRectF(0, 0, 0, 0), std::nullopt);

    QVERIFY(!strategies.value(strategy)(element, false));
}

QTEST_GUILESS_MAIN(TestCaretStrategies)
#include "tst_CaretStrategies.moc"
