#include "LogCapture.h"
#include "accessibility/AXUIElementAttributes.h"
#include "platform/Platform.h"
#include "support/MemoryDesktop.h"

#include <QTest>

namespace {

enum class Stored
{
    unsupported,
    absent,
    string,
    number,
    element,
    failure,
};

enum class ReadAs
{
    string,
    integer,
    element,
    requiredString,
};

const QString kAttribute = QStringLiteral("AXTitle");

} // namespace

Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(ReadAs)

class TestAXUIElementAttributes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedReads_data();
    void typedReads();
    void boxedReads_data();
    void boxedReads();
    void currentLineText_data();
    void currentLineText();
    void currentLineCharacterCount_data();
    void currentLineCharacterCount();
    void firstChildHeight();
    void focusedElementLogsFailure();
    void focusedElementAbsentWithoutLog_data();
    void focusedElementAbsentWithoutLog();
};

void TestAXUIElementAttributes::typedReads_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<double>("number");
    QTest::addColumn<ReadAs>("readAs");
    QTest::addColumn<int>("failure");       // 1: no failure
    QTest::addColumn<QVariant>("expected"); // invalid: absent

    const QVariant none;
    QTest::newRow("string as string") << Stored::string << 0.0 << ReadAs::string << 1
                                      << QVariant(QStringLiteral("Title"));
    QTest::newRow("number where a string is asked fails with success")
        << Stored::number << 7.0 << ReadAs::string << 0 << none;
    QTest::newRow("platform failure carries its status")
        << Stored::failure << 0.0 << ReadAs::string << int(AXError::apiDisabled) << none;
    QTest::newRow("unsupported attribute")
        << Stored::unsupported << 0.0 << ReadAs::string << int(AXError::attributeUnsupported) << none;
    QTest::newRow("success without a value is absent") << Stored::absent << 0.0 << ReadAs::string << 1 << none;
    QTest::newRow("whole number as int") << Stored::number << 3.0 << ReadAs::integer << 1 << QVariant(qint64(3));
    QTest::newRow("fraction is not an int") << Stored::number << 2.5 << ReadAs::integer << 0 << none;
    QTest::newRow("string is not an int") << Stored::string << 0.0 << ReadAs::integer << 0 << none;
    QTest::newRow("string is not an element") << Stored::string << 0.0 << ReadAs::element << 0 << none;
    QTest::newRow("required string present")
        << Stored::string << 0.0 << ReadAs::requiredString << 1 << QVariant(QStringLiteral("Title"));
    QTest::newRow("required string absent fails with success")
        << Stored::absent << 0.0 << ReadAs::requiredString << 0 << none;
    QTest::newRow("required string failure carries its status")
        << Stored::failure << 0.0 << ReadAs::requiredString << int(AXError::apiDisabled) << none;
}

void TestAXUIElementAttributes::typedReads()
{
    QFETCH(Stored, stored);
    QFETCH(double, number);
    QFETCH(ReadAs, readAs);
    QFETCH(int, failure);
    QFETCH(QVariant, expected);

    MemoryDesktop desktop;
    const AXUIElement element = desktop.addField(7, {});
    const AXUIElement other = desktop.addField(7, {});
    switch (stored) {
    case Stored::unsupported:
        break;
    case Stored::absent:
        desktop.accessibility->setAttributeAbsent(element, kAttribute);
        break;
    case Stored::string:
        desktop.accessibility->setAttribute(element, kAttribute, AXAttributeValue::fromString(QStringLiteral("Title")));
        break;
    case Stored::number:
        desktop.accessibility->setAttribute(element, kAttribute, AXAttributeValue::fromNumber(number));
        break;
    case Stored::element:
        desktop.accessibility->setAttribute(element, kAttribute, AXAttributeValue::fromElement(other));
        break;
    case Stored::failure:
        desktop.accessibility->failAttribute(element, kAttribute, AXError::apiDisabled);
        break;
    }

    std::optional<AXError> gotFailure;
    QVariant gotValue;
    switch (readAs) {
    case ReadAs::string: {
        const auto read = AX::stringAttribute(element, kAttribute);
        gotFailure = read.failure;
        if (read.value)
            gotValue = *read.value;
        break;
    }
    case ReadAs::integer: {
        const auto read = AX::intAttribute(element, kAttribute);
        gotFailure = read.failure;
        if (read.value)
            gotValue = *read.value;
        break;
    }
    case ReadAs::element: {
        const auto read = AX::elementAttribute(element, kAttribute);
        gotFailure = read.failure;
        if (read.value)
            gotValue = QVariant::fromValue(*read.value);
        break;
    }
    case ReadAs::requiredString: {
        const auto read = AX::requiredStringAttribute(element, kAttribute);
        gotFailure = read.failure;
        if (read.value)
            gotValue = *read.value;
        break;
    }
    }

    if (failure == 1) {
        QVERIFY2(!gotFailure, "the read should not fail");
    } else {
        QVERIFY2(gotFailure, "the read should fail");
        QCOMPARE(int(*gotFailure), failure);
    }
    QCOMPARE(gotValue, expected);
}

void TestAXUIElementAttributes::boxedReads_data()
{
    QTest::addColumn<int>("variant"); // 0 right box, 1 wrong box, 2 failure, 3 absent, 4 not boxed
    QTest::addColumn<bool>("present");

    QTest::newRow("right box") << 0 << true;
    QTest::newRow("wrong box") << 1 << false;
    QTest::newRow("failure") << 2 << false;
    QTest::newRow("absent") << 3 << false;
    QTest::newRow("plain number") << 4 << false;
}

void TestAXUIElementAttributes::boxedReads()
{
    QFETCH(int, variant);
    QFETCH(bool, present);

    MemoryDesktop desktop;
    const AXUIElement element = desktop.addField(7, {});
    const QPointF point(12, 34);
    const QSizeF size(56, 78);
    const CFRange range{3, 2};
    const QList<std::pair<QString, AXAttributeValue>> right{
        {QStringLiteral("AXPosition"), AXAttributeValue::fromPoint(point)},
        {QStringLiteral("AXSize"), AXAttributeValue::fromSize(size)},
        {QStringLiteral("AXSelectedTextRange"), AXAttributeValue::fromRange(range)},
    };
    for (const auto& [name, value] : right) {
        switch (variant) {
        case 0:
            desktop.accessibility->setAttribute(element, name, value);
            break;
        case 1:
            desktop.accessibility->setAttribute(element, name, AXAttributeValue::fromRect(QRectF(1, 2, 3, 4)));
            break;
        case 2:
            desktop.accessibility->failAttribute(element, name, AXError::cannotComplete);
            break;
        case 3:
            desktop.accessibility->setAttributeAbsent(element, name);
            break;
        case 4:
            desktop.accessibility->setAttribute(element, name, AXAttributeValue::fromNumber(1));
            break;
        }
    }

    QCOMPARE(AX::position(element).has_value(), present);
    QCOMPARE(AX::size(element).has_value(), present);
    QCOMPARE(AX::selectedTextRange(element).has_value(), present);
    if (present) {
        QCOMPARE(*AX::position(element), point);
        QCOMPARE(*AX::size(element), size);
        QVERIFY(*AX::selectedTextRange(element) == range);
    }
}

namespace {

// A text element with one child per line; each line has a first child of the given role and value.
AXUIElement linedElement(MemoryDesktop& desktop,
                         const QStringList& lines,
                         std::optional<double> lineNumber,
                         const QString& partRole = QStringLiteral("AXStaticText"))
{
    const AXUIElement element = desktop.addField(7, {});
    for (const QString& text : lines) {
        const AXUIElement line = desktop.accessibility->addElement(element, QStringLiteral("AXGroup"));
        desktop.accessibility->setAttribute(line, QStringLiteral("AXValue"), AXAttributeValue::fromString(text));
        const AXUIElement part = desktop.accessibility->addElement(line, partRole);
        desktop.accessibility->setAttribute(part, QStringLiteral("AXValue"), AXAttributeValue::fromString(text));
    }
    if (lineNumber)
        desktop.accessibility->setAttribute(
            element, QStringLiteral("AXInsertionPointLineNumber"), AXAttributeValue::fromNumber(*lineNumber));
    return element;
}

const QStringList threeLines{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};

} // namespace

void TestAXUIElementAttributes::currentLineText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("lineNumber"); // NaN: attribute missing
    QTest::addColumn<QString>("expected");

    const double missing = qQNaN();
    QTest::newRow("missing line number reads the first line") << threeLines << missing << QStringLiteral("first");
    QTest::newRow("line 0 reads the first line") << threeLines << 0.0 << QStringLiteral("first");
    QTest::newRow("line 1") << threeLines << 1.0 << QStringLiteral("first");
    QTest::newRow("line 3 reads the third child") << threeLines << 3.0 << QStringLiteral("third");
    QTest::newRow("past the last child") << threeLines << 4.0 << QString();
    QTest::newRow("negative line") << threeLines << -2.0 << QString();
    QTest::newRow("no children") << QStringList() << 1.0 << QString();
}

void TestAXUIElementAttributes::currentLineText()
{
    QFETCH(QStringList, lines);
    QFETCH(double, lineNumber);
    QFETCH(QString, expected);

    MemoryDesktop desktop;
    const AXUIElement element =
        linedElement(desktop, lines, qIsNaN(lineNumber) ? std::nullopt : std::optional<double>(lineNumber));
    QCOMPARE(AX::currentLineText(element), expected);
}

void TestAXUIElementAttributes::currentLineCharacterCount_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("lineNumber"); // NaN: attribute missing
    QTest::addColumn<QString>("partRole");
    QTest::addColumn<int>("expected"); // -1: absent

    const double missing = qQNaN();
    const QString staticText = QStringLiteral("AXStaticText");
    const QStringList accented{QStringLiteral("cafe\u0301 \U0001F44D"), QStringLiteral("x"), QStringLiteral("y")};
    QTest::newRow("missing line number counts the first line") << threeLines << missing << staticText << 5;
    QTest::newRow("line 2 counts the second line") << threeLines << 2.0 << staticText << 6;
    QTest::newRow("user-perceived characters") << accented << 1.0 << staticText << 6;
    QTest::newRow("the last line has no count") << threeLines << 3.0 << staticText << -1;
    QTest::newRow("past the last child") << threeLines << 5.0 << staticText << -1;
    QTest::newRow("first part is not static text") << threeLines << 1.0 << QStringLiteral("AXButton") << -1;
    QTest::newRow("empty line value") << QStringList{QString(), QStringLiteral("x")} << 1.0 << staticText << -1;
    QTest::newRow("no children") << QStringList() << 1.0 << staticText << -1;
}

void TestAXUIElementAttributes::currentLineCharacterCount()
{
    QFETCH(QStringList, lines);
    QFETCH(double, lineNumber);
    QFETCH(QString, partRole);
    QFETCH(int, expected);

    MemoryDesktop desktop;
    const AXUIElement element =
        linedElement(desktop, lines, qIsNaN(lineNumber) ? std::nullopt : std::optional<double>(lineNumber), partRole);
    const std::optional<qint64> count = AX::currentLineCharacterCount(element);
    QCOMPARE(count.has_value(), expected >= 0);
    if (count)
        QCOMPARE(*count, qint64(expected));
}

void TestAXUIElementAttributes::firstChildHeight()
{
    MemoryDesktop desktop;
    const AXUIElement withoutChildren = desktop.addField(7, {});
    QVERIFY(!AX::firstChildHeight(withoutChildren));

    const AXUIElement unsized = desktop.addField(7, {});
    desktop.accessibility->addElement(unsized);
    QVERIFY(!AX::firstChildHeight(unsized));

    const AXUIElement sized = desktop.addField(7, {});
    const AXUIElement first = desktop.accessibility->addElement(sized);
    const AXUIElement second = desktop.accessibility->addElement(sized);
    desktop.accessibility->setAttribute(first, QStringLiteral("AXSize"), AXAttributeValue::fromSize({300, 18}));
    desktop.accessibility->setAttribute(second, QStringLiteral("AXSize"), AXAttributeValue::fromSize({300, 40}));
    QCOMPARE(AX::firstChildHeight(sized), std::optional<double>(18));
}

void TestAXUIElementAttributes::focusedElementLogsFailure()
{
    MemoryDesktop desktop;
    desktop.accessibility->failSystemWideFocus(AXError::apiDisabled);
    LogCapture log;
    QVERIFY(!AX::focusedElement());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("🔴 Error: Couldn't get the focused element. Error code: -25211")});

    desktop.accessibility->failSystemWideFocus(std::nullopt);
    const AXUIElement field = desktop.addField(7, {});
    desktop.accessibility->focus(field);
    QCOMPARE(AX::focusedElement(), std::optional<AXUIElement>(field));
}

void TestAXUIElementAttributes::focusedElementAbsentWithoutLog_data()
{
    QTest::addColumn<bool>("holdsString");
    QTest::newRow("no value") << false;
    QTest::newRow("value that is not an element") << true;
}

void TestAXUIElementAttributes::focusedElementAbsentWithoutLog()
{
    QFETCH(bool, holdsString);

    MemoryDesktop desktop;
    // A desktop whose system-wide focus read succeeds with no element.
    class Answer : public MemoryAccessibility
    {
    public:
        bool holdsString = false;
        AXAttributeResult copyAttributeValue(const AXUIElement& element, const QString& attribute) override
        {
            if (attribute == QLatin1String("AXFocusedUIElement") && element == AX::systemWide())
                return {AXError::success,
                        holdsString ? std::optional(AXAttributeValue::fromString(QStringLiteral("x"))) : std::nullopt};
            return MemoryAccessibility::copyAttributeValue(element, attribute);
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->holdsString = holdsString;
    PlatformServices services = Platform::services();
    services.accessibility = answer;
    Platform::install(services);

    LogCapture log;
    QVERIFY(!AX::focusedElement());
    QVERIFY(log.lines().isEmpty());
}

QTEST_GUILESS_MAIN(TestAXUIElementAttributes)
#include "tst_AXUIElementAttributes.moc"
