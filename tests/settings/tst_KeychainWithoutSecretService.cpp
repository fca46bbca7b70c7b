#include "WarningCounter.h"
#include "platform/Platform.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "settings/Defaults.h"

#include <QCoreApplication>
#include <QTest>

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
};

int main(int argc, char* argv[])
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavolinai-test-bus");
    qunsetenv("DISPLAY");
    QCoreApplication app(argc, argv);
    TestKeychainWithoutSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeychainWithoutSecretService.moc"
