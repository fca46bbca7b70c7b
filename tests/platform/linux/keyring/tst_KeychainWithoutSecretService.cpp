#include "platform/Platform.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "settings/Defaults.h"
#include "support/WarningCounter.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Child mode, on a session bus whose Secret Service has no keyring yet: type a key, read it back,
// report what was read and how many warnings came.
int runOnEmptyService()
{
    const WarningCounter warnings;
    PlatformServices services;
    services.keychain = std::make_shared<SecretServiceKeychain>(QStringLiteral("com.corbrook.tavolinai"));
    Platform::install(services);
    Defaults::shared().setOpenAIAPIKey(QStringLiteral("sk-1"));
    Defaults::shared().setOpenAIAPIKey(QStringLiteral("sk-12"));
    const QString read = Defaults::shared().openAIAPIKey();
    Defaults::shared().waitForPendingKeychainWrites();
    std::printf("read=[%s] warnings=%lld\n", qPrintable(read), static_cast<long long>(warnings.warnings().size()));
    for (const QString& warning : warnings.warnings())
        std::printf("%s\n", qPrintable(warning));
    return 0;
}

} // namespace

// No session bus answers: reads give nothing, writes are dropped, one warning in all, nothing kept
// anywhere else.
class TestKeychainWithoutSecretService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAreEmptyWritesDroppedAndOneWarning()
    {
        const WarningCounter warnings;
        PlatformServices services;
        services.keychain = std::make_shared<SecretServiceKeychain>(QStringLiteral("com.corbrook.tavolinai"));
        Platform::install(services);
        Defaults& defaults = Defaults::shared();

        // Typing a key: one write per keystroke, each read back by the field.
        QString typed;
        for (const QChar c : QStringLiteral("sk-abc")) {
            typed.append(c);
            defaults.setOpenAIAPIKey(typed);
            QCOMPARE(defaults.openAIAPIKey(), QString());
        }
        defaults.setOpenAIAPIKey(QString());
        QCOMPARE(defaults.geminiAPIKey(), QString());
        defaults.waitForPendingKeychainWrites();

        QCOMPARE(warnings.warnings().size(), 1);
        const QString warning = warnings.warnings().first();
        QVERIFY2(warning.contains(QStringLiteral("Secret Service")), qPrintable(warning));
        QVERIFY(!warning.contains(QStringLiteral("sk-")));
    }

    void librarysOwnFileStoreIsNeverUsed()
    {
        // libsecret can be told through the environment to keep passwords in a file of its own
        // instead of asking the Secret Service; that is not the Secret Service, and nothing may land there.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("SECRET_BACKEND"), QStringLiteral("file"));
        env.insert(QStringLiteral("SECRET_FILE_TEST_PASSWORD"), QStringLiteral("known"));
        env.insert(QStringLiteral("SECRET_FILE_TEST_PATH"), home.filePath(QStringLiteral("secrets.keyring")));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-service")});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.startsWith(QStringLiteral("read=[] warnings=1\n")), qPrintable(out));
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }

    void busWithoutAKeyringGivesOneWarningToo()
    {
        // A private bus on which the Secret Service can be started but holds no keyring: lookups find
        // nothing without an error, and stores fail.
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QCoreApplication::applicationFilePath(), QStringLiteral("--empty-service")});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.startsWith(QStringLiteral("read=[] warnings=1\n")), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("sk-1")));
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--empty-service") == 0) {
        QCoreApplication app(argc, argv);
        return runOnEmptyService();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavolinai-test-bus");
    qunsetenv("DISPLAY");
    QCoreApplication app(argc, argv);
    TestKeychainWithoutSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeychainWithoutSecretService.moc"
