#include "platform/HeldKeys.h"

#include <QTest>

namespace {

// Keys by letter: T is the key that began the hold, S a modifier, C a lock key, any other a plain key.
// "+a" is a press, "-a" a release.
QList<HeldKeys::Key> keys(const QString& text)
{
    QList<HeldKeys::Key> parsed;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        parsed.append(HeldKeys::Key{word.at(1).unicode(), word.at(0) == QLatin1Char('+')});
    return parsed;
}

QString text(const QList<HeldKeys::Key>& keys)
{
    QStringList words;
    for (const HeldKeys::Key& key : keys)
        words.append(QLatin1Char(key.press ? '+' : '-') + QChar(key.code));
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestHeldKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("replayed");
        QTest::addColumn<bool>("beginningKeyDown");
        QTest::newRow("the accepting key alone") << "-T"
                                                 << "" << false;
        QTest::newRow("its repeats type nothing") << "+T +T +T -T"
                                                  << "" << false;
        QTest::newRow("still held at the end") << "+T +T"
                                               << "" << true;
        QTest::newRow("keys after it, in order") << "-T +a -a +b -b"
                                                 << "+a -a +b -b" << false;
        QTest::newRow("keys while it is down") << "+a -a +T -T"
                                               << "+a -a" << false;
        QTest::newRow("a second press of it is a key typed") << "-T +T -T"
                                                             << "+T -T" << false;
        QTest::newRow("another key held goes down once") << "-T +a +a +a -a"
                                                         << "+a -a" << false;
        QTest::newRow("a modifier around a key") << "-T +S +a -a -S"
                                                 << "+S +a -a -S" << false;
        QTest::newRow("a modifier still held is the user's") << "-T +S +a -a"
                                                             << "+a -a" << false;
        QTest::newRow("a modifier let go and held again") << "-T +S -S +S +a -a"
                                                          << "+S -S +a -a" << false;
        QTest::newRow("a key still held goes up, down and up") << "-T +a +b -b"
                                                               << "-a +a +b -b -a" << false;
        QTest::newRow("a lock key was switched already") << "-T +C -C +a -a"
                                                         << "+a -a" << false;
        QTest::newRow("the release of a key pressed before") << "-T -r +a -a"
                                                             << "-r +a -a" << false;
    }

    void replay()
    {
        QFETCH(QString, typed);
        QFETCH(QString, replayed);
        QFETCH(bool, beginningKeyDown);
        HeldKeys held('T');
        for (const HeldKeys::Key& key : keys(typed))
            held.add(key.code, key.press);
        QCOMPARE(text(held.replay({'S', 'C'}, {'C'})), replayed);
        QCOMPARE(held.beginningKeyDown(), beginningKeyDown);
    }
};

QTEST_MAIN(TestHeldKeys)
#include "tst_HeldKeys.moc"
