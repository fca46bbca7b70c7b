#include "platform/linux/x11/SystemEventsScript.h"
#include "support/KeystrokeScripts.h"

#include <QtTest>

using namespace SystemEventsScript;

Q_DECLARE_METATYPE(QList<SystemEventsScript::Step>)

namespace {

using KeystrokeScripts::copyScript;
using KeystrokeScripts::pasteScript;

QString wrap(const QString& body)
{
    return QStringLiteral("tell application \"System Events\"\n") + body + QStringLiteral("\nend tell");
}

} // namespace

class TestSystemEventsScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TestSystemEventsScript::accepted_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<Step>>("steps");
    const Delay tenth{0.1};
    QTest::newRow("copy script") << copyScript << QList<Step>{tenth, Keystroke{u'c', Keystroke::command}, tenth};
    QTest::newRow("paste script") << pasteScript << QList<Step>{tenth, Keystroke{u'v', Keystroke::command}, tenth};
    QTest::newRow("several modifiers")
        << wrap(QStringLiteral("keystroke \"z\" using {command down, shift down, option down, control down}"))
        << QList<Step>{Keystroke{u'z', Keystroke::command | Keystroke::shift | Keystroke::option | Keystroke::control}};
    QTest::newRow("no modifier, escaped quote")
        << wrap(QStringLiteral("keystroke \"\\\"\"")) << QList<Step>{Keystroke{u'"', 0}};
    QTest::newRow("whole seconds, blank lines") << wrap(QStringLiteral("\n  delay 1\n\n")) << QList<Step>{Delay{1}};
    QTest::newRow("empty block") << wrap(QString()) << QList<Step>{};
}

void TestSystemEventsScript::accepted()
{
    QFETCH(QString, source);
    QFETCH(QList<Step>, steps);
    const auto parsed = parse(source);
    QVERIFY(parsed);
    QCOMPARE(*parsed, steps);
}

void TestSystemEventsScript::refused_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("empty") << QString();
    QTest::newRow("shell") << wrap(QStringLiteral("do shell script \"touch /tmp/x\""));
    QTest::newRow("shell after a valid line") << wrap(QStringLiteral("delay 0.1\ndo shell script \"touch /tmp/x\""));
    QTest::newRow("another application") << QStringLiteral("tell application \"Finder\"\ndelay 0.1\nend tell");
    QTest::newRow("no tell block") << QStringLiteral("keystroke \"c\" using command down");
    QTest::newRow("unterminated") << QStringLiteral("tell application \"System Events\"\ndelay 0.1");
    QTest::newRow("text instead of a key") << wrap(QStringLiteral("keystroke \"rm -rf\""));
    QTest::newRow("control character") << wrap(QStringLiteral("keystroke \"\t\""));
    QTest::newRow("unknown modifier") << wrap(QStringLiteral("keystroke \"c\" using {hyper down}"));
    QTest::newRow("modifier list without braces")
        << wrap(QStringLiteral("keystroke \"c\" using command down, shift down"));
    QTest::newRow("negative delay") << wrap(QStringLiteral("delay -1"));
    QTest::newRow("endless delay") << wrap(QStringLiteral("delay 100000"));
    QTest::newRow("key code") << wrap(QStringLiteral("key code 36"));
}

void TestSystemEventsScript::refused()
{
    QFETCH(QString, source);
    QVERIFY(!parse(source));
}

QTEST_APPLESS_MAIN(TestSystemEventsScript)
#include "tst_SystemEventsScript.moc"
