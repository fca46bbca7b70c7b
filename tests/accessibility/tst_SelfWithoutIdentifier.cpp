#include "LogCapture.h"
#include "accessibility/AXTextObserver.h"
#include "accessibility/ActiveApp.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "support/MemoryDesktop.h"
#include "support/PendingScripts.h"

#include <QTest>

// This program's information dictionary holds no string identifier: it then recognises itself in every
// application whose identifier is absent.
struct DesktopOfSelfWithoutIdentifier : MemoryDesktop
{
    DesktopOfSelfWithoutIdentifier()
    {
        bundle->setInfoDictionary(QVariantMap{{QStringLiteral("CFBundleIdentifier"), 42}});
    }
};

class TestSelfWithoutIdentifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void insertionSkipsAnApplicationWithoutIdentifier();
    void insertionPastesIntoAnApplicationWithIdentifier();
    void noCaretReportForAnApplicationWithoutIdentifier();
};

void TestSelfWithoutIdentifier::initTestCase()
{
    DesktopOfSelfWithoutIdentifier desktop;
    QVERIFY(!ActiveApp::isThisProgram(RunningApplication{QStringLiteral("Other"), 1, QStringLiteral("org.example")}));
}

void TestSelfWithoutIdentifier::insertionSkipsAnApplicationWithoutIdentifier()
{
    DesktopOfSelfWithoutIdentifier desktop;
    RunningApplication application = desktop.frontmost(QStringLiteral("Tool"), 5);
    application.bundleIdentifier.reset();
    desktop.workspace->setFrontmostApplication(application);
    desktop.pasteboard->setUserContent(QStringLiteral("mine"));

    LogCapture log;
    ActiveApp::insertText(QStringLiteral("answer"));
    QVERIFY(PendingScripts::waitUntilOver());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("🔴 Skipping text insertion for nil")});
    QVERIFY(desktop.scripting->scripts().isEmpty());
    QCOMPARE(desktop.pasteboard->string(), std::optional(QStringLiteral("mine")));
}

void TestSelfWithoutIdentifier::insertionPastesIntoAnApplicationWithIdentifier()
{
    DesktopOfSelfWithoutIdentifier desktop;
    desktop.frontmost(QStringLiteral("Tool"), 5, QStringLiteral("org.example.Tool"));
    ActiveApp::insertText(QStringLiteral("answer"));
    QVERIFY(PendingScripts::waitUntilOver());
    QCOMPARE(desktop.scripting->scripts().size(), 1);
}

void TestSelfWithoutIdentifier::noCaretReportForAnApplicationWithoutIdentifier()
{
    DesktopOfSelfWithoutIdentifier desktop;
    RunningApplication application = desktop.frontmost(QStringLiteral("Tool"), 5);
    application.bundleIdentifier.reset();
    desktop.workspace->setFrontmostApplication(application);
    const AXUIElement field = desktop.addField(5, {QStringLiteral("AXTextField"), QStringLiteral("a"), CFRange{1, 0}});
    desktop.setBoundsForRange(field, QRectF(10, 20, 1, 16));
    desktop.accessibility->focus(field);

    QList<QVariantHash> reports;
    const NotificationSubscription subscription = NotificationCenter::defaultCenter().observe(
        NotificationName::cursorLocationUpdated(), [&](const QVariantHash& userInfo) { reports.append(userInfo); });
    const std::unique_ptr<AXTextObserver> observer = AXTextObserver::create(5);
    observer->updateCursorLocation(field, true);
    QVERIFY(reports.isEmpty());
}

QTEST_GUILESS_MAIN(TestSelfWithoutIdentifier)
#include "tst_SelfWithoutIdentifier.moc"
