#include "signals/AppState.h"

#include <QSignalSpy>
#include <QTest>

using State = AppState::AppActivationState;
Q_DECLARE_METATYPE(QList<State>)

class TestAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsDeactivated()
    {
        const AppState state;
        QCOMPARE(toString(state.activationState()), QStringLiteral("deactivated"));
    }

    void everyAssignmentIsAnnounced_data()
    {
        QTest::addColumn<QList<State>>("writes");
        QTest::newRow("close an already closed panel") << QList<State>{State::deactivated};
        QTest::newRow("show then close") << QList<State>{State::activated, State::deactivated};
        QTest::newRow("show twice") << QList<State>{State::activated, State::activated};
        QTest::newRow("close handler then window-will-close")
            << QList<State>{State::activated, State::deactivated, State::deactivated};
    }

    void everyAssignmentIsAnnounced()
    {
        QFETCH(QList<State>, writes);
        AppState state;
        // As texts: QtTest's QCOMPARE would pick up toString(State) by argument-dependent lookup.
        QStringList announced;
        connect(
            &state, &AppState::activationStateChanged, this, [&announced](State s) { announced.append(toString(s)); });
        QStringList written;
        for (const State write : writes) {
            state.setActivationState(write);
            written.append(toString(write));
        }
        QCOMPARE(announced, written);
        QCOMPARE(toString(state.activationState()), written.constLast());
    }

    void propertyWritesAnnounceToo()
    {
        AppState state;
        QSignalSpy spy(&state, &AppState::activationStateChanged);
        QVERIFY(state.setProperty("activationState", QVariant::fromValue(State::deactivated)));
        QCOMPARE(spy.count(), 1);
    }

    void logTextIsTheBareCaseName()
    {
        QCOMPARE(toString(State::activated), QStringLiteral("activated"));
        QCOMPARE(toString(State::deactivated), QStringLiteral("deactivated"));
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_AppState.moc"
