#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "support/Deadline.h"
#include "support/DesktopDriver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QWidget>
#include <QtTest>
#include <signal.h>

namespace {

constexpr int timeout = Deadline::desktopStepMs;

void xdotool(const QStringList& arguments)
{
    QVERIFY(DesktopDriver::xdotool(arguments));
}

void typeText(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void pressKeys(const QString& keys)
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
            + keys.split(u' ', Qt::SkipEmptyParts));
}

} // namespace

class TestAtspiAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void entryReadsAndSelection();
    void boundsForRanges();
    void setValue();
    void observerSeesTypingAndTabbing();
    void aFieldGivenTheFocusBackIsAnnouncedAgain();
    void focusedWindowTitle();
    void multiLineText();
    void textMarkersAreUnsupported();
    void qtFieldPlaceholderAndEmptyBounds();
    void ourWindowInFrontKeepsTheFocusedElement();
    void ownWindowsFromQt();
    void trustFollowsTheBusSwitch();
    void stoppedApplicationIsNotWaitedFor();

private:
    // Starts a GTK application and waits until one of its fields has the focus.
    AXUIElement start(const QStringList& zenityArguments, const QString& role);
    AXUIElement startProgram(const QString& program, const QStringList& arguments, const QString& role);
    std::optional<AXAttributeValue> read(const AXUIElement& element, const QString& attribute);
    QString string(const AXUIElement& element, const QString& attribute);
    // The system-wide focused element; null when there is none.
    AXUIElement focused();
    void tearDownApp();

    std::unique_ptr<AtspiAccessibility> m_ax;
    std::unique_ptr<QProcess> m_app;
};

void TestAtspiAccessibility::initTestCase()
{
    m_ax = std::make_unique<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    QVERIFY(m_ax->isProcessTrustedWithOptions(false));
}

void TestAtspiAccessibility::cleanup()
{
    tearDownApp();
}

void TestAtspiAccessibility::tearDownApp()
{
    if (!m_app)
        return;
    m_app->kill();
    m_app->waitForFinished(5000);
    m_app.reset();
}

std::optional<AXAttributeValue> TestAtspiAccessibility::read(const AXUIElement& element, const QString& attribute)
{
    const AXAttributeResult result = m_ax->copyAttributeValue(element, attribute);
    if (result.error != AXError::success)
        return std::nullopt;
    return result.value;
}

QString TestAtspiAccessibility::string(const AXUIElement& element, const QString& attribute)
{
    const auto value = read(element, attribute);
    return value && value->asString() ? *value->asString() : QStringLiteral("<none>");
}

AXUIElement TestAtspiAccessibility::focused()
{
    const auto value = read(m_ax->createSystemWide(), QStringLiteral("AXFocusedUIElement"));
    return value && value->asElement() ? *value->asElement() : AXUIElement();
}

AXUIElement TestAtspiAccessibility::start(const QStringList& zenityArguments, const QString& role)
{
    return startProgram(QStringLiteral("zenity"), zenityArguments, role);
}

AXUIElement
TestAtspiAccessibility::startProgram(const QString& program, const QStringList& arguments, const QString& role)
{
    m_app = std::make_unique<QProcess>();
    m_app->start(program, arguments);
    if (!m_app->waitForStarted(timeout))
        return {};
    const AXUIElement systemWide = m_ax->createSystemWide();
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        const auto value = read(systemWide, QStringLiteral("AXFocusedUIElement"));
        if (value && value->asElement()) {
            const AXUIElement candidate = *value->asElement();
            if (string(candidate, QStringLiteral("AXRole")) == role)
                return candidate;
        }
        QTest::qWait(50);
    }
    return {};
}

void TestAtspiAccessibility::entryReadsAndSelection()
{
    const AXUIElement field = start({QStringLiteral("--forms"),
                                     QStringLiteral("--title=TavForm"),
                                     QStringLiteral("--add-entry=First"),
                                     QStringLiteral("--add-entry=Second")},
                                    QStringLiteral("AXTextField"));
    QVERIFY(field);
    QCOMPARE(string(field, QStringLiteral("AXValue")), QString());
    QCOMPARE(read(field, QStringLiteral("AXSelectedTextRange"))->rangeValue(), CFRange(0, 0));

    typeText(QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXValue")), QStringLiteral("hello"), timeout);
    QCOMPARE(read(field, QStringLiteral("AXNumberOfCharacters"))->asInteger(), 5);
    QCOMPARE(read(field, QStringLiteral("AXSelectedTextRange"))->rangeValue(), CFRange(5, 0));
    QCOMPARE(string(field, QStringLiteral("AXSelectedText")), QString());
    QCOMPARE(read(field, QStringLiteral("AXInsertionPointLineNumber"))->asInteger(), 0);

    pressKeys(QStringLiteral("shift+Left shift+Left"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXSelectedText")), QStringLiteral("lo"), timeout);
    QCOMPARE(read(field, QStringLiteral("AXSelectedTextRange"))->rangeValue(), CFRange(3, 2));

    const auto position = read(field, QStringLiteral("AXPosition"));
    const auto size = read(field, QStringLiteral("AXSize"));
    QVERIFY(position && position->pointValue() && size && size->sizeValue());
    QVERIFY(position->pointValue()->x() > 0 && position->pointValue()->y() > 0);
    QVERIFY(size->sizeValue()->width() > 20 && size->sizeValue()->height() > 5);
    // The system-wide element answers with the same element on every read.
    QCOMPARE(focused(), field);
}

void TestAtspiAccessibility::boundsForRanges()
{
    const AXUIElement field = start({QStringLiteral("--forms"),
                                     QStringLiteral("--title=TavForm"),
                                     QStringLiteral("--add-entry=First"),
                                     QStringLiteral("--add-entry=Second")},
                                    QStringLiteral("AXTextField"));
    QVERIFY(field);
    const QRectF frame(read(field, QStringLiteral("AXPosition"))->pointValue().value(),
                       read(field, QStringLiteral("AXSize"))->sizeValue().value());
    const auto bounds = [&](CFRange range) -> std::optional<QRectF> {
        const AXAttributeResult result = m_ax->copyParameterizedAttributeValue(
            field, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange(range));
        if (result.error != AXError::success || !result.value)
            return std::nullopt;
        return result.value->rectValue();
    };

    // Empty field: the caret sits at the field's corner.
    const auto empty = bounds({0, 0});
    QVERIFY(empty);
    QCOMPARE(empty->topLeft(), frame.topLeft());

    typeText(QStringLiteral("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXValue")), QStringLiteral("abc"), timeout);
    const auto first = bounds({0, 1});
    const auto second = bounds({1, 1});
    const auto end = bounds({3, 0});
    QVERIFY(first && second && end);
    QVERIFY(first->width() > 0 && first->height() > 0);
    QVERIFY(frame.contains(first->center()));
    QVERIFY(second->x() > first->x());
    QCOMPARE(second->y(), first->y());
    // The end of the text: right after the last character.
    const auto last = bounds({2, 1});
    QVERIFY(last);
    QCOMPARE(end->x(), last->right());
    QCOMPARE(end->width(), 0.0);

    const AXAttributeResult wrong = m_ax->copyParameterizedAttributeValue(
        field, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromString(QStringLiteral("x")));
    QCOMPARE(wrong.error, AXError::illegalArgument);
}

void TestAtspiAccessibility::setValue()
{
    const AXUIElement field =
        start({QStringLiteral("--forms"), QStringLiteral("--title=TavForm"), QStringLiteral("--add-entry=First")},
              QStringLiteral("AXTextField"));
    QVERIFY(field);
    QCOMPARE(m_ax->setAttributeValue(
                 field, QStringLiteral("AXValue"), AXAttributeValue::fromString(QStringLiteral("set ü"))),
             AXError::success);
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXValue")), QStringLiteral("set ü"), timeout);
    QCOMPARE(m_ax->setAttributeValue(field, QStringLiteral("AXValue"), AXAttributeValue::fromNumber(3)),
             AXError::illegalArgument);
}

void TestAtspiAccessibility::observerSeesTypingAndTabbing()
{
    const AXUIElement first = start({QStringLiteral("--forms"),
                                     QStringLiteral("--title=TavForm"),
                                     QStringLiteral("--add-entry=First"),
                                     QStringLiteral("--add-entry=Second")},
                                    QStringLiteral("AXTextField"));
    QVERIFY(first);
    const qint32 pid = static_cast<qint32>(m_app->processId());
    AXObserverCreateResult created = m_ax->observerCreate(pid);
    QCOMPARE(created.error, AXError::success);
    const AXUIElement app = m_ax->createApplication(pid);
    for (const char* name : {"AXValueChanged", "AXSelectedTextChanged", "AXFocusedUIElementChanged"})
        QCOMPARE(created.observer->addNotification(app, QString::fromLatin1(name)), AXError::success);
    QCOMPARE(created.observer->addNotification(app, QStringLiteral("AXMoved")), AXError::notificationUnsupported);

    QSignalSpy spy(created.observer.get(), &AXObserver::notificationReceived);
    const auto received = [&](const QString& name, const AXUIElement& element) {
        for (const QList<QVariant>& args : std::as_const(spy)) {
            if (args.at(1).toString() == name && args.at(0).value<AXUIElement>() == element)
                return true;
        }
        return false;
    };

    typeText(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("AXValueChanged"), first), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("AXSelectedTextChanged"), first), timeout);

    spy.clear();
    pressKeys(QStringLiteral("Tab"));
    AXUIElement second;
    QTRY_VERIFY_WITH_TIMEOUT((second = focused()) && second != first, timeout);
    QCOMPARE(string(second, QStringLiteral("AXRole")), QStringLiteral("AXTextField"));
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("AXFocusedUIElementChanged"), second), timeout);

    // Once the observer is gone nothing more is delivered, and nothing breaks.
    created.observer.reset();
    typeText(QStringLiteral("y"));
    QTRY_COMPARE_WITH_TIMEOUT(string(second, QStringLiteral("AXValue")), QStringLiteral("y"), timeout);
}

// Another application's window in front (one without accessibility, which tells AT-SPI nothing), then the
// editor's window back: its field has the focus again, and that is told, though it is the field told last.
void TestAtspiAccessibility::aFieldGivenTheFocusBackIsAnnouncedAgain()
{
    const AXUIElement field =
        start({QStringLiteral("--entry"), QStringLiteral("--title=TavEntry")}, QStringLiteral("AXTextField"));
    QVERIFY(field);
    const qint32 pid = static_cast<qint32>(m_app->processId());
    AXObserverCreateResult created = m_ax->observerCreate(pid);
    QCOMPARE(created.error, AXError::success);
    QCOMPARE(
        created.observer->addNotification(m_ax->createApplication(pid), QStringLiteral("AXFocusedUIElementChanged")),
        AXError::success);
    QSignalSpy spy(created.observer.get(), &AXObserver::notificationReceived);
    const auto announced = [&] {
        return std::count_if(spy.cbegin(), spy.cend(), [&](const QList<QVariant>& args) {
            return args.at(1).toString() == QStringLiteral("AXFocusedUIElementChanged")
                && args.at(0).value<AXUIElement>() == field;
        });
    };
    // The field's own first focus may still be on its way: what counts is what comes after.
    typeText(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXValue")), QStringLiteral("x"), timeout);
    const DesktopDriver desktop;
    const unsigned long editorWindow = desktop.activeWindow();
    QVERIFY(editorWindow != 0);

    QProcess other;
    other.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("TavOther")});
    QVERIFY(other.waitForStarted(timeout));
    const auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(desktop.activeWindowPid() == other.processId(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!focused(), timeout);
    const qsizetype before = announced();

    xdotool({QStringLiteral("windowactivate"), QString::number(editorWindow)});
    QTRY_VERIFY_WITH_TIMEOUT(announced() > before, timeout);
    QCOMPARE(focused(), field);
}

void TestAtspiAccessibility::focusedWindowTitle()
{
    QVERIFY(start({QStringLiteral("--forms"), QStringLiteral("--title=TavForm"), QStringLiteral("--add-entry=First")},
                  QStringLiteral("AXTextField")));
    const AXUIElement app = m_ax->createApplication(static_cast<qint32>(m_app->processId()));
    const auto window = read(app, QStringLiteral("AXFocusedWindow"));
    QVERIFY(window && window->asElement());
    QCOMPARE(string(*window->asElement(), QStringLiteral("AXTitle")), QStringLiteral("TavForm"));
    QCOMPARE(string(*window->asElement(), QStringLiteral("AXRole")), QStringLiteral("AXWindow"));
    // An application that does not exist has nothing to read.
    QVERIFY(!read(m_ax->createApplication(999999), QStringLiteral("AXFocusedWindow")));
}

void TestAtspiAccessibility::multiLineText()
{
    const AXUIElement area =
        start({QStringLiteral("--text-info"), QStringLiteral("--editable"), QStringLiteral("--title=TavText")},
              QStringLiteral("AXTextArea"));
    QVERIFY(area);
    typeText(QStringLiteral("one"));
    pressKeys(QStringLiteral("Return"));
    typeText(QStringLiteral("two"));
    QTRY_COMPARE_WITH_TIMEOUT(string(area, QStringLiteral("AXValue")), QStringLiteral("one\ntwo"), timeout);
    QCOMPARE(read(area, QStringLiteral("AXInsertionPointLineNumber"))->asInteger(), 1);
    pressKeys(QStringLiteral("ctrl+Home"));
    QTRY_COMPARE_WITH_TIMEOUT(read(area, QStringLiteral("AXInsertionPointLineNumber"))->asInteger(), 0, timeout);

    // After a final line break the caret is at the start of the next line.
    pressKeys(QStringLiteral("ctrl+End Return"));
    QTRY_COMPARE_WITH_TIMEOUT(read(area, QStringLiteral("AXNumberOfCharacters"))->asInteger(), 8, timeout);
    const AXAttributeResult end = m_ax->copyParameterizedAttributeValue(
        area, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange({8, 0}));
    const AXAttributeResult start = m_ax->copyParameterizedAttributeValue(
        area, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange({4, 1}));
    QVERIFY(end.value && start.value);
    QCOMPARE(end.value->rectValue()->x(), start.value->rectValue()->x());
    QVERIFY(end.value->rectValue()->y() > start.value->rectValue()->y());
}

void TestAtspiAccessibility::textMarkersAreUnsupported()
{
    const AXUIElement field =
        start({QStringLiteral("--forms"), QStringLiteral("--add-entry=First")}, QStringLiteral("AXTextField"));
    QVERIFY(field);
    QCOMPARE(m_ax->copyAttributeValue(field, QStringLiteral("AXSelectedTextMarkerRange")).error,
             AXError::attributeUnsupported);
    QCOMPARE(m_ax->copyParameterizedAttributeValue(
                     field, QStringLiteral("AXStringForTextMarkerRange"), AXAttributeValue::fromOther(QVariant()))
                 .error,
             AXError::parameterizedAttributeUnsupported);
    QCOMPARE(m_ax->copyAttributeValue(field, QStringLiteral("AXPlaceholderValue")).error, AXError::noValue);
}

void TestAtspiAccessibility::qtFieldPlaceholderAndEmptyBounds()
{
    const AXUIElement field = startProgram(QStringLiteral(TAV_QT_TEXTFIELDS_APP), {}, QStringLiteral("AXTextField"));
    QVERIFY(field);
    // Qt gives a line edit's placeholder as its description.
    QCOMPARE(string(field, QStringLiteral("AXPlaceholderValue")), QStringLiteral("Type here"));
    // An empty Qt field places no caret (0x0 at 0,0): the caret is put at the field's corner instead.
    const QPointF corner = read(field, QStringLiteral("AXPosition"))->pointValue().value();
    const AXAttributeResult empty = m_ax->copyParameterizedAttributeValue(
        field, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange({0, 0}));
    QVERIFY(empty.value && empty.value->rectValue());
    QCOMPARE(empty.value->rectValue()->topLeft(), corner);
    QVERIFY(corner.x() > 0 && corner.y() > 0);

    typeText(QStringLiteral("ab"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXValue")), QStringLiteral("ab"), timeout);
    const AXAttributeResult second = m_ax->copyParameterizedAttributeValue(
        field, QStringLiteral("AXBoundsForRange"), AXAttributeValue::fromRange({1, 1}));
    QVERIFY(second.value && second.value->rectValue());
    QVERIFY(second.value->rectValue()->x() > corner.x());

    pressKeys(QStringLiteral("Tab"));
    QTRY_COMPARE_WITH_TIMEOUT(string(focused(), QStringLiteral("AXRole")), QStringLiteral("AXTextArea"), timeout);
}

void TestAtspiAccessibility::ourWindowInFrontKeepsTheFocusedElement()
{
    const AXUIElement field =
        start({QStringLiteral("--entry"), QStringLiteral("--title=TavEntry")}, QStringLiteral("AXTextField"));
    QVERIFY(field);
    typeText(QStringLiteral("selected"));
    pressKeys(QStringLiteral("ctrl+a"));
    QTRY_COMPARE_WITH_TIMEOUT(string(field, QStringLiteral("AXSelectedText")), QStringLiteral("selected"), timeout);

    // The prompt panel takes the keyboard: the user's field is still the one to read.
    QWidget panel;
    panel.setGeometry(600, 300, 300, 100);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel, timeout));
    QCOMPARE(focused(), field);
    QCOMPARE(string(field, QStringLiteral("AXSelectedText")), QStringLiteral("selected"));

    // Once the application is gone, so is its element.
    tearDownApp();
    QTRY_VERIFY_WITH_TIMEOUT(!focused(), timeout);
}

void TestAtspiAccessibility::ownWindowsFromQt()
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("TavolinAI.autocomplete.panelwindow.axidentifier"));
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(50, 60, 60, 25);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, timeout));

    const AXUIElement app = m_ax->createApplication(static_cast<qint32>(QCoreApplication::applicationPid()));
    const auto windows = read(app, QStringLiteral("AXWindows"));
    QVERIFY(windows && windows->asElements());
    AXUIElement found;
    const QList<AXUIElement> list = *windows->asElements();
    for (const AXUIElement& window : list) {
        if (string(window, QStringLiteral("AXIdentifier")) == panel.objectName())
            found = window;
    }
    QVERIFY(found);
    QCOMPARE(m_ax->setAttributeValue(found, QStringLiteral("AXPosition"), AXAttributeValue::fromPoint({300, 400})),
             AXError::success);
    QTRY_COMPARE_WITH_TIMEOUT(panel.frameGeometry().topLeft(), QPoint(300, 400), timeout);
    QCOMPARE(read(found, QStringLiteral("AXPosition"))->pointValue(), QPointF(300, 400));
}

void TestAtspiAccessibility::trustFollowsTheBusSwitch()
{
    const auto restore = qScopeGuard([] { AccessibilityBus::setEnabled(true); });
    QVERIFY(m_ax->isProcessTrustedWithOptions(false));
    QVERIFY(AccessibilityBus::setEnabled(false));
    QVERIFY(!m_ax->isProcessTrustedWithOptions(false));
    // What "AXManualAccessibility" asks for is the bus switch on.
    QCOMPARE(m_ax->setAttributeValue(m_ax->createApplication(4242),
                                     QStringLiteral("AXManualAccessibility"),
                                     AXAttributeValue::fromBool(true)),
             AXError::success);
    // Turned by a worker: the GUI thread does not wait for the launcher.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(m_ax->isProcessTrustedWithOptions(false));
}

// The GUI thread's reads of an application that stopped answering: the first gives up after the GUI
// thread's bound, the next ones of the same turn at once; once it answers again, so do they.
void TestAtspiAccessibility::stoppedApplicationIsNotWaitedFor()
{
    const AXUIElement field =
        start({QStringLiteral("--entry"), QStringLiteral("--entry-text=waiting")}, QStringLiteral("AXTextField"));
    QVERIFY(field);
    AtspiAccessibility gui;
    const auto read = [&gui, &field] { return gui.copyAttributeValue(field, QStringLiteral("AXValue")); };
    const auto value = [&read]() -> std::optional<QString> {
        const AXAttributeResult result = read();
        return result.value ? result.value->asString() : std::nullopt;
    };
    // Each read is the GUI thread's, which a loaded machine can run past its bound: once answered, answered
    // (the check after the wait reads no more).
    bool answered = false;
    const auto answers = [&answered, &value] {
        return answered || (answered = value() == std::optional(QStringLiteral("waiting")));
    };
    QTRY_VERIFY_WITH_TIMEOUT(answers(), timeout);

    const auto pid = pid_t(m_app->processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    QElapsedTimer asking;
    asking.start();
    const AXAttributeResult stopped = read();
    const AXAttributeResult again = gui.copyAttributeValue(field, QStringLiteral("AXSelectedTextRange"));
    const qint64 elapsed = asking.elapsed();
    QCOMPARE(stopped.error, AXError::cannotComplete);
    QCOMPARE(again.error, AXError::cannotComplete);
    // A guard: AT-SPI's own bound would have held each read for 1.5 s.
    QVERIFY2(elapsed < 1400, qPrintable(QStringLiteral("the reads took %1 ms").arg(elapsed)));

    resume.dismiss();
    ::kill(pid, SIGCONT);
    answered = false;
    QTRY_VERIFY_WITH_TIMEOUT(answers(), timeout);
}

QTEST_MAIN(TestAtspiAccessibility)
#include "tst_AtspiAccessibility.moc"
