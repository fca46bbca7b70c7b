// A call to a program that stopped answering, left running on the AT-SPI thread at exit, and the program's
// answer arriving after its caller gave up: the process ends cleanly under the leak check. Run as a child
// (tav_atspi_abandoned_call) so that its exit, leak check included, is what is checked.
#include <QProcess>
#include <QtTest>

class TestAtspiAbandonedCall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitsWithoutLeakReport_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("answers after the caller gave up") << QStringLiteral("answers-late");
        QTest::newRow("still stopped at exit") << QStringLiteral("stays-stopped");
    }

    void exitsWithoutLeakReport()
    {
        QFETCH(QString, program);
        QProcess child;
        child.start(QStringLiteral(TAV_ABANDONED_CALL_APP), {program});
        QVERIFY(child.waitForStarted(10000));
        // Bounded by the zenity start-up and libatspi's own bound, with slack for a loaded machine.
        QVERIFY(child.waitForFinished(120000));
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("was left running")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")), qPrintable(errors));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestAtspiAbandonedCall)
#include "tst_AtspiAbandonedCall.moc"
