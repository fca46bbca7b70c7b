#include "signals/ViewState.h"

#include <QTest>
#include <optional>

Q_DECLARE_METATYPE(ViewState)

class TestViewState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equality_data()
    {
        QTest::addColumn<ViewState>("a");
        QTest::addColumn<ViewState>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same case") << ViewState::loading() << ViewState::loading() << true;
        QTest::newRow("different cases") << ViewState::loading() << ViewState::error() << false;
        QTest::newRow("error vs. errorWithMessage") << ViewState::error() << ViewState::errorWithMessage({}) << false;
        QTest::newRow("equal messages") << ViewState::errorWithMessage(QStringLiteral("Missing API key"))
                                        << ViewState::errorWithMessage(QStringLiteral("Missing API key")) << true;
        QTest::newRow("messages differ") << ViewState::errorWithMessage(QStringLiteral("a"))
                                         << ViewState::errorWithMessage(QStringLiteral("A")) << false;
        QTest::newRow("empty vs. canceled") << ViewState::empty() << ViewState::canceled() << false;
        QTest::newRow("success vs. typing") << ViewState::success() << ViewState::typing() << false;
    }

    void equality()
    {
        QFETCH(ViewState, a);
        QFETCH(ViewState, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        QCOMPARE(a != b, !equal);
    }

    void casesKeepTheirDeclarationOrder()
    {
        const ViewState::Kind order[] = {ViewState::Kind::errorWithMessage,
                                         ViewState::Kind::loading,
                                         ViewState::Kind::empty,
                                         ViewState::Kind::error,
                                         ViewState::Kind::success,
                                         ViewState::Kind::typing,
                                         ViewState::Kind::canceled};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(static_cast<int>(order[i]), i);
        QCOMPARE(ViewState::errorWithMessage(QStringLiteral("x")).message(), QStringLiteral("x"));
        QCOMPARE(ViewState::typing().kind(), ViewState::Kind::typing);
    }

    void optionalNoneMeansIdle()
    {
        std::optional<ViewState> state;
        QVERIFY(state != ViewState::loading());
        state = ViewState::loading();
        QVERIFY(state == ViewState::loading());
        state.reset();
        QVERIFY(!state);
    }
};

QTEST_GUILESS_MAIN(TestViewState)
#include "tst_ViewState.moc"
