#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalBecomesAnOrderlyQuit_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("logout") << int(SIGTERM);
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("terminal closed") << int(SIGHUP);
    }

    void signalBecomesAnOrderlyQuit()
    {
        QFETCH(int, signalNumber);
        TerminationSignals termination;
        QVERIFY(termination.isWatching());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);

        ::raise(signalNumber);

        // The process is still here, and the request arrives through the event loop.
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toInt(), signalNumber);
    }

    // What handled the signal before (the default in the application, the test library's here) handles it
    // again once the watcher has gone.
    void earlierHandlingComesBackWhenTheWatcherGoes()
    {
        struct sigaction before = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
        {
            TerminationSignals termination;
            struct sigaction watched = {};
            QCOMPARE(::sigaction(SIGTERM, nullptr, &watched), 0);
            QVERIFY(watched.sa_handler != before.sa_handler);
        }
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == before.sa_handler);

        // A second watcher can be made after the first is gone.
        TerminationSignals again;
        QVERIFY(again.isWatching());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
