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

    void defaultHandlingComesBackWhenTheWatcherGoes()
    {
        {
            TerminationSignals termination;
        }
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);

        // A second watcher can be made after the first is gone.
        TerminationSignals again;
        QVERIFY(again.isWatching());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
