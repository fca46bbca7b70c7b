#include "platform/linux/desktop/DesktopEntries.h"
#include "platform/linux/desktop/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class TestDesktopEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void categories();
    void onlyVisibleApplications_data();
    void onlyVisibleApplications();
    void programOf_data();
    void programOf();
    void theProgramRatherThanItsSettings();
    void anEntryInstalledAfterAMissIsFoundAtOnce();
};

void TestDesktopEntry::parse_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("wmClass");
    QTest::addColumn<QString>("executable");

    const QByteArray editor = "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
                              "Name[de_AT]=Editor (AT)\nIcon=accessories-text-editor\nExec=/usr/bin/editor %U\n"
                              "StartupWMClass=Editor\n";
    QTest::newRow("untranslated") << editor << "en_US"
                                  << "Editor"
                                  << "accessories-text-editor"
                                  << "Editor"
                                  << "editor";
    QTest::newRow("the language's name") << editor << "de_DE"
                                         << "Bearbeiter"
                                         << "accessories-text-editor"
                                         << "Editor"
                                         << "editor";
    QTest::newRow("the country's name first") << editor << "de_AT"
                                              << "Editor (AT)"
                                              << "accessories-text-editor"
                                              << "Editor"
                                              << "editor";
    QTest::newRow("other groups are not the entry")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Main\nExec=main\n"
                      "[Desktop Action new]\nName=New Window\nExec=other --new\nIcon=other\n")
        << "C"
        << "Main"
        << ""
        << ""
        << "main";
    QTest::newRow("blanks around =, comments, CRLF")
        << QByteArray("# comment\r\n[Desktop Entry]\r\nType = Application\r\n  Name =  Spaced Out  \r\n"
                      "#Name=Commented\r\nExec=spaced\r\n")
        << "C"
        << "Spaced Out"
        << ""
        << ""
        << "spaced";
    QTest::newRow("string escapes") << QByteArray(
        "[Desktop Entry]\nType=Application\nName=\\sTwo\\tParts\\\\ \\x\nExec=x\n")
                                    << "C"
                                    << " Two\tParts\\ \\x"
                                    << ""
                                    << ""
                                    << "x";
    QTest::newRow("a quoted program in a folder with a blank")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Q\nExec=\"/opt/my apps/run\\\\\\\\er\" --x %f\n") << "C"
        << "Q"
        << ""
        << ""
        << "run\\er";
    QTest::newRow("a program through env")
        << QByteArray("[Desktop Entry]\nType=Application\nName=E\nExec=env A=1 e\n") << "C"
        << "E"
        << ""
        << ""
        << "env";
    QTest::newRow("no final line break") << QByteArray("[Desktop Entry]\nType=Application\nName=Last") << "C"
                                         << "Last"
                                         << ""
                                         << ""
                                         << "";
}

void TestDesktopEntry::parse()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QFETCH(QString, wmClass);
    QFETCH(QString, executable);
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(contents, locale);
    QVERIFY(entry);
    QCOMPARE(entry->name, name);
    QCOMPARE(entry->icon, icon);
    QCOMPARE(entry->startupWMClass, wmClass);
    QCOMPARE(entry->executable, executable);
}

void TestDesktopEntry::categories()
{
    const auto entry = DesktopEntry::parse(
        "[Desktop Entry]\nType=Application\nName=T\nCategories=System;TerminalEmulator;\n", QStringLiteral("C"));
    QVERIFY(entry);
    QCOMPARE(entry->categories, QStringList({QStringLiteral("System"), QStringLiteral("TerminalEmulator")}));
}

void TestDesktopEntry::onlyVisibleApplications_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=A\nHidden=true\n");
    QTest::newRow("a link") << QByteArray("[Desktop Entry]\nType=Link\nName=A\nURL=https://example.com\n");
    QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=A\n");
    QTest::newRow("type outside the entry group") << QByteArray("[Desktop Entry]\nName=A\n[Other]\nType=Application\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not text") << QByteArray("\x00\xff\xfe[Desktop", 10);
}

void TestDesktopEntry::onlyVisibleApplications()
{
    QFETCH(QByteArray, contents);
    QVERIFY(!DesktopEntry::parse(contents, QStringLiteral("C")));
}

void TestDesktopEntry::programOf_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "mousepad %U"
                           << "mousepad";
    QTest::newRow("quoted blank") << "\"/opt/a b/c\" -x"
                                  << "/opt/a b/c";
    QTest::newRow("escaped quote inside quotes") << "\"say \\\"hi\\\"\""
                                                 << "say \"hi\"";
    QTest::newRow("unterminated quote") << "\"/opt/a b"
                                        << "/opt/a b";
    QTest::newRow("backslash at the end") << "\"a\\"
                                          << "a\\";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDesktopEntry::programOf()
{
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QCOMPARE(DesktopEntry::programOf(exec), program);
}

void TestDesktopEntry::theProgramRatherThanItsSettings()
{
    // Two entries start this very program; the settings one sits in the directory searched first.
    QTemporaryDir home;
    QTemporaryDir system;
    QVERIFY(home.isValid() && system.isValid());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const auto write = [&program](const QString& dir, const QString& id, const QString& name, const QString& args) {
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/applications")));
        QFile file(dir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2%3\n")
                       .arg(name, program, args)
                       .toUtf8());
    };
    write(home.path(),
          QStringLiteral("tav-tool-settings"),
          QStringLiteral("Tool Settings"),
          QStringLiteral(" --preferences"));
    write(system.path(), QStringLiteral("org.example.tav-tool"), QStringLiteral("Tool"), QString());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", system.path().toUtf8());

    DesktopEntries entries;
    const auto entry = entries.find(QStringLiteral("tav-tool"), QStringLiteral("Tav-tool"), qint32(::getpid()));
    QVERIFY(entry);
    QCOMPARE(entry->name, QStringLiteral("Tool"));
    // A window of another class still finds the program by its executable.
    const auto other = entries.find(QStringLiteral("other"), QStringLiteral("Other"), qint32(::getpid()));
    QVERIFY(other);
    QCOMPARE(other->name, QStringLiteral("Tool Settings"));
}

void TestDesktopEntry::anEntryInstalledAfterAMissIsFoundAtOnce()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString applications = home.path() + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(applications));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", QByteArray("/nonexistent"));
    const auto install = [&applications](const QString& id, const QString& wmClass) {
        QFile file(applications + QStringLiteral("/") + id + QStringLiteral(".desktop"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1\nStartupWMClass=%2\n")
                       .arg(id, wmClass)
                       .toUtf8());
    };
    install(QStringLiteral("tav-first"), QStringLiteral("First"));

    DesktopEntries entries;
    QVERIFY(entries.find(QStringLiteral("first"), QStringLiteral("First"), 0));
    // A miss, remembered; the program's entry then comes, as an installer adds it.
    QVERIFY(!entries.find(QStringLiteral("second"), QStringLiteral("Second"), 0));
    install(QStringLiteral("tav-second"), QStringLiteral("Second"));
    const auto second = entries.find(QStringLiteral("second"), QStringLiteral("Second"), 0);
    QVERIFY(second);
    QCOMPARE(second->name, QStringLiteral("tav-second"));
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_DesktopEntry.moc"
