// Quitting with a script running and more queued: the running one is given up where it waits, the queued
// ones never start, nothing of theirs reaches the GUI thread, and the worker has ended when the call returns.

#include "LogCapture.h"
#include "accessibility/AppleScript.h"
#include "accessibility/ScriptQueue.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryScripting.h"

#include <QTest>
#include <atomic>

class TestScriptQueueShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quittingGivesUpTheRunningScriptAndDropsTheQueued()
    {
        const auto scripting = std::make_shared<MemoryScripting>(nullptr, nullptr);
        PlatformServices services;
        services.scripting = scripting;
        Platform::install(services);
        LogCapture log;

        scripting->holdRuns();
        QString runningResult;
        bool runningFinalStepRan = false;
        ScriptQueue::enqueue([&]() -> ScriptQueue::FinalStep {
            runningResult = runAppleScript(AppleScript::pasteScript());
            return [&] { runningFinalStepRan = true; };
        });
        std::atomic<bool> queuedRan{false};
        ScriptQueue::enqueue([&]() -> ScriptQueue::FinalStep {
            queuedRan = true;
            return {};
        });
        QTRY_COMPARE_WITH_TIMEOUT(scripting->heldRuns(), 1, 20000);

        // The hold is never released: only giving the run up lets this return.
        ScriptQueue::shutDown();
        QCOMPARE(runningResult, QStringLiteral("Error: ") + MemoryScripting::abandonedDescription());
        QVERIFY(!queuedRan);
        QVERIFY(log.lines().contains(QStringLiteral("🔴 Quitting: 1 queued copy or paste sequences were given up")));

        // Nothing is taken any more, and nothing was left for the event loop.
        bool lateRan = false;
        ScriptQueue::enqueue([&]() -> ScriptQueue::FinalStep {
            lateRan = true;
            return {};
        });
        QCoreApplication::sendPostedEvents();
        QVERIFY(!runningFinalStepRan);
        QVERIFY(!lateRan);
        QCOMPARE(scripting->scripts().size(), 1);
        Platform::install({});
    }
};

QTEST_GUILESS_MAIN(TestScriptQueueShutdown)
#include "tst_ScriptQueueShutdown.moc"
