#include "platform/linux/XdgAutostartLoginItems.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestXdgAutostartLoginItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTrip();
    void execIsQuoted_data();
    void execIsQuoted();
    void configHomeFallsBackToHome_data();
    void configHomeFallsBackToHome();
    void entryHiddenByTheDesktopCountsAsOff();
    void unsafeIdentifierIsRefused_data();
    void unsafeIdentifierIsRefused();
    void unwritableFolderReportsFailure();

private:
    static QString readExec(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

QString TestXdgAutostartLoginItems::readExec(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

void TestXdgAutostartLoginItems::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", (m_dir->path() + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toLocal8Bit());
}

void TestXdgAutostartLoginItems::roundTrip()
{
    XdgAutostartLoginItems items(
        QStringLiteral("com.example.app"), QStringLiteral("/opt/app/bin/app"), QStringLiteral("App"));
    const QString path = m_dir->path() + QStringLiteral("/config/autostart/com.example.app.desktop");
    QCOMPARE(items.entryPath(), path);
    QVERIFY(!items.isEnabled());

    QVERIFY(items.setEnabled(true));
    QVERIFY(items.isEnabled());
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("App"));
    QCOMPARE(readExec(path), QStringLiteral("\"/opt/app/bin/app\""));
    // No temporary file is left beside the entry.
    QCOMPARE(QDir(m_dir->path() + QStringLiteral("/config/autostart")).entryList(QDir::Files),
             QStringList{QStringLiteral("com.example.app.desktop")});

    QVERIFY(items.setEnabled(true)); // again: still one entry, still on
    QVERIFY(items.isEnabled());
    QVERIFY(items.setEnabled(false));
    QVERIFY(!items.isEnabled());
    QVERIFY(!QFile::exists(path));
    QVERIFY(items.setEnabled(false)); // nothing to remove is no failure
}

void TestXdgAutostartLoginItems::execIsQuoted_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("space") << QStringLiteral("/opt/my app/app") << QStringLiteral("\"/opt/my app/app\"");
    QTest::newRow("shell characters") << QStringLiteral("/opt/$HOME`x`/a\"b\\c")
                                      << QStringLiteral("\"/opt/\\$HOME\\`x\\`/a\\\"b\\\\c\"");
    QTest::newRow("field code") << QStringLiteral("/opt/100%u/app") << QStringLiteral("\"/opt/100%%u/app\"");
    QTest::newRow("newline stays on one line")
        << QStringLiteral("/opt/a\nHidden=true") << QStringLiteral("\"/opt/a Hidden=true\"");
}

void TestXdgAutostartLoginItems::execIsQuoted()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    XdgAutostartLoginItems items(QStringLiteral("app"), executable, QStringLiteral("App"));
    QVERIFY(items.setEnabled(true));
    QCOMPARE(readExec(items.entryPath()), exec);
    QVERIFY(items.isEnabled());
}

void TestXdgAutostartLoginItems::configHomeFallsBackToHome_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("relative") << QByteArray("relative/config");
}

void TestXdgAutostartLoginItems::configHomeFallsBackToHome()
{
    QFETCH(QByteArray, configHome);
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    XdgAutostartLoginItems items(QStringLiteral("app"), QStringLiteral("/bin/app"), QStringLiteral("App"));
    QVERIFY(items.setEnabled(true));
    QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/home/.config/autostart/app.desktop")));
}

void TestXdgAutostartLoginItems::entryHiddenByTheDesktopCountsAsOff()
{
    XdgAutostartLoginItems items(QStringLiteral("app"), QStringLiteral("/bin/app"), QStringLiteral("App"));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QVERIFY(QDir().mkpath(QFileInfo(items.entryPath()).absolutePath()));
        QFile file(items.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nExec=/bin/app\n");
        file.write(line);
        file.write("\n");
        file.close();
        QVERIFY2(!items.isEnabled(), line);
        // Turning it on replaces the entry with one that is on.
        QVERIFY(items.setEnabled(true));
        QVERIFY(items.isEnabled());
    }
}

void TestXdgAutostartLoginItems::unsafeIdentifierIsRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("path") << QStringLiteral("../../evil");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("hidden") << QStringLiteral(".app");
}

void TestXdgAutostartLoginItems::unsafeIdentifierIsRefused()
{
    QFETCH(QString, id);
    XdgAutostartLoginItems items(id, QStringLiteral("/bin/app"), QStringLiteral("App"));
    QTest::ignoreMessage(QtWarningMsg, "Launch at login: unusable application identifier");
    QVERIFY(!items.setEnabled(true));
    QVERIFY(!items.isEnabled());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestXdgAutostartLoginItems::unwritableFolderReportsFailure()
{
    // A file where the autostart folder should be.
    QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/config")));
    QFile blocker(m_dir->path() + QStringLiteral("/config/autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItems items(QStringLiteral("app"), QStringLiteral("/bin/app"), QStringLiteral("App"));
    QVERIFY(!items.setEnabled(true));
    QVERIFY(!items.isEnabled());
}

QTEST_GUILESS_MAIN(TestXdgAutostartLoginItems)
#include "tst_XdgAutostartLoginItems.moc"
