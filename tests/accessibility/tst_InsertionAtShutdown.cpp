// Quitting while an insertion waits for the user's window to get the keyboard back from the closed panel:
// the wait ends at once rather than at its own bound, nothing is pasted, and the log says what was given up.

#include "LogCapture.h"
#include "accessibility/ActiveApp.h"
#include "accessibility/ScriptQueue.h"
#include "support/MemoryDesktop.h"

#include <QElapsedTimer>
#include <QTest>

class TestInsertionAtShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quittingEndsTheWaitForTheKeyboard()
    {
        MemoryDesktop desktop(MemoryDesktop::Start::editor);
        desktop.workspace->setFocusReturnUnanswered(true);
        desktop.pasteboard->setString(QStringLiteral("the user's"));
        LogCapture log;

        QObject context;
        bool inserted = false;
        ActiveApp::insertText(QStringLiteral("the answer"), &context, [&inserted] { inserted = true; });
        // The window manager has been asked, and never answers: the insertion waits.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.workspace->focusReturns(), 1, 20000);

        QElapsedTimer quitting;
        quitting.start();
        ScriptQueue::shutDown();
        // The wait's own bound is 2 s.
        QVERIFY2(quitting.elapsed() < 1000, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitting.elapsed())));
        QVERIFY2(log.lines().contains(QStringLiteral(
                     "🔴 Quitting: an insertion waiting for its window to get the keyboard back was given up")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        QVERIFY(desktop.scripting->scripts().isEmpty());
        QCOMPARE(desktop.pasteboard->string(), std::optional<QString>(QStringLiteral("the user's")));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!inserted);
    }
};

QTEST_GUILESS_MAIN(TestInsertionAtShutdown)
#include "tst_InsertionAtShutdown.moc"
