#include "platform/linux/desktop/XdgAutostartLoginItems.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <glib.h>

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
    std::unique_ptr<QTemporaryDir> m_dir;
};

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
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("space") << QStringLiteral("my app") << QStringLiteral("App");
    QTest::newRow("shell characters") << QStringLiteral("$HOME`x`a\"b\\c") << QStringLiteral("A\\pp");
    QTest::newRow("field code") << QStringLiteral("100%u") << QStringLiteral("100%");
    QTest::newRow("line break stays inside the value")
        << QStringLiteral("a\nHidden=true") << QStringLiteral("Two\nLines");
}

void TestXdgAutostartLoginItems::execIsQuoted()
{
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    const QString executable = m_dir->filePath(QStringLiteral("bin/")) + fileName;
    XdgAutostartLoginItems items(QStringLiteral("app"), executable, name);
    QVERIFY(items.setEnabled(true));
    QVERIFY(items.isEnabled());

    // Read back as a session does: GLib's key-file reader (string escapes), then the Exec rules
    // (field codes, then quoting as a shell would).
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
    QVERIFY(g_key_file_load_from_file(
        file.get(), QFile::encodeName(items.entryPath()).constData(), G_KEY_FILE_NONE, nullptr));
    const auto value = [&](const char* key) {
        gchar* raw = g_key_file_get_string(file.get(), "Desktop Entry", key, nullptr);
        const QString text = QString::fromUtf8(raw);
        g_free(raw);
        return text;
    };
    QCOMPARE(value("Name"), name);
    QString exec = value("Exec");
    QVERIFY(!exec.isEmpty());
    exec.replace(QStringLiteral("%%"), QStringLiteral("%"));
    gchar** argv = nullptr;
    QVERIFY(g_shell_parse_argv(exec.toUtf8().constData(), nullptr, &argv, nullptr));
    const QString program = QString::fromUtf8(argv[0]);
    const bool single = argv[1] == nullptr;
    g_strfreev(argv);
    QCOMPARE(program, executable);
    QVERIFY(single);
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
