#include "platform/Platform.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/keyring/SecretServiceKeychain.h"
#include "settings/Defaults.h"
#include "support/WarningCounter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <libsecret/secret.h>
#include <thread>
#include <vector>

// Against the gnome-keyring of a private D-Bus session (the test runs inside headless-desktop.sh
// --keyring-only).
namespace {

const QString identifier = QStringLiteral("com.corbrook.tavolinai");

// The stored form, as another client of the keyring sees it.
const SecretSchema* storedSchema()
{
    static const SecretSchema schema = {"com.corbrook.tavolinai.Password",
                                        SECRET_SCHEMA_NONE,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &schema;
}

struct FoundItem
{
    QString label;
    QString service;
    QString schema;
};

// Every item of the keyring whose "key" attribute is the given one.
QList<FoundItem> itemsWithKey(const QString& key)
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray keyUtf8 = key.toUtf8();
    g_hash_table_insert(attributes, const_cast<char*>("key"), const_cast<char*>(keyUtf8.constData()));
    GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
    QList<FoundItem> found;
    for (GList* it = items; it; it = it->next) {
        auto* item = static_cast<SecretItem*>(it->data);
        gchar* label = secret_item_get_label(item);
        GHashTable* itemAttributes = secret_item_get_attributes(item);
        found.append({QString::fromUtf8(label),
                      QString::fromUtf8(static_cast<const char*>(g_hash_table_lookup(itemAttributes, "service"))),
                      QString::fromUtf8(static_cast<const char*>(g_hash_table_lookup(itemAttributes, "xdg:schema")))});
        g_free(label);
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return found;
}

} // namespace

class TestSecretServiceKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run inside the keyring");
    }

    void storeReadReplaceRemove_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "sk-proj-abc123";
        QTest::newRow("one space") << " ";
        QTest::newRow("non-ASCII") << "clé-ключ-鍵-🙂";
        QTest::newRow("long") << QString(4096, QLatin1Char('x'));
    }

    void storeReadReplaceRemove()
    {
        QFETCH(QString, text);
        const WarningCounter warnings;
        SecretServiceKeychain keychain(identifier);
        QCOMPARE(keychain.read(QStringLiteral("openAIAPIKey")), std::nullopt);
        keychain.store(QStringLiteral("openAIAPIKey"), QStringLiteral("first"));
        keychain.store(QStringLiteral("openAIAPIKey"), text);
        QCOMPARE(keychain.read(QStringLiteral("openAIAPIKey")), std::optional<QString>(text));
        QCOMPARE(itemsWithKey(QStringLiteral("openAIAPIKey")).size(), 1);
        keychain.remove(QStringLiteral("openAIAPIKey"));
        QCOMPARE(keychain.read(QStringLiteral("openAIAPIKey")), std::nullopt);
        QVERIFY(itemsWithKey(QStringLiteral("openAIAPIKey")).isEmpty());
        // Removing what is not there is no trouble, and an unlocked keyring raises no warning.
        keychain.remove(QStringLiteral("openAIAPIKey"));
        QCOMPARE(warnings.warnings(), QStringList());
    }

    void itemsCarryTheApplicationsIdentity()
    {
        SecretServiceKeychain keychain(identifier);
        keychain.store(QStringLiteral("geminiAPIKey"), QStringLiteral("g-1"));
        const QList<FoundItem> items = itemsWithKey(QStringLiteral("geminiAPIKey"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().service, identifier);
        QCOMPARE(items.first().schema, QStringLiteral("com.corbrook.tavolinai.Password"));
        QVERIFY2(items.first().label.contains(QStringLiteral("TavolinAI")), qPrintable(items.first().label));
        QVERIFY(!items.first().label.contains(QStringLiteral("g-1")));
        keychain.remove(QStringLiteral("geminiAPIKey"));
    }

    void serviceSeparatesApplications()
    {
        SecretServiceKeychain ours(identifier);
        SecretServiceKeychain unnamed{QString()};
        ours.store(QStringLiteral("anthropicAPIKey"), QStringLiteral("ours"));
        QCOMPARE(unnamed.read(QStringLiteral("anthropicAPIKey")), std::nullopt);
        unnamed.store(QStringLiteral("anthropicAPIKey"), QStringLiteral("unnamed"));
        QCOMPARE(ours.read(QStringLiteral("anthropicAPIKey")), std::optional<QString>(QStringLiteral("ours")));
        QCOMPARE(unnamed.read(QStringLiteral("anthropicAPIKey")), std::optional<QString>(QStringLiteral("unnamed")));
        ours.remove(QStringLiteral("anthropicAPIKey"));
        unnamed.remove(QStringLiteral("anthropicAPIKey"));
    }

    void dataThatIsNotTextReadsAsNothing()
    {
        SecretValue* value = secret_value_new("\xff\xfe\xfd", 3, "text/plain");
        QVERIFY(secret_password_store_binary_sync(storedSchema(),
                                                  SECRET_COLLECTION_DEFAULT,
                                                  "foreign",
                                                  value,
                                                  nullptr,
                                                  nullptr,
                                                  "service",
                                                  "com.corbrook.tavolinai",
                                                  "key",
                                                  "ollamaAPIKey",
                                                  nullptr));
        secret_value_unref(value);
        SecretServiceKeychain keychain(identifier);
        QCOMPARE(keychain.read(QStringLiteral("ollamaAPIKey")), std::nullopt);
        keychain.remove(QStringLiteral("ollamaAPIKey"));
    }

    void settingsStoreReadsItsOwnWritesAtOnce()
    {
        PlatformServices services;
        services.keychain = std::make_shared<SecretServiceKeychain>(identifier);
        Platform::install(services);
        Defaults& defaults = Defaults::shared();
        defaults.setOpenAIAPIKey(QStringLiteral("sk-a"));
        defaults.setOpenAIAPIKey(QStringLiteral("sk-ab"));
        QCOMPARE(defaults.openAIAPIKey(), QStringLiteral("sk-ab"));
        defaults.setOpenAIAPIKey(QString());
        QCOMPARE(defaults.openAIAPIKey(), QString());
        QVERIFY(itemsWithKey(QStringLiteral("openAIAPIKey")).isEmpty());
    }

    void everyItemTypedAndReadBackAtOnceOnItsOwnThread()
    {
        // The four keys typed at the same time, each read back after every keystroke: each item has its
        // own worker, so the Secret Service is used from several threads at once.
        PlatformServices services;
        services.keychain = std::make_shared<SecretServiceKeychain>(identifier);
        Platform::install(services);
        const QList<std::pair<void (Defaults::*)(QString), QString (Defaults::*)() const>> items{
            {&Defaults::setOpenAIAPIKey, &Defaults::openAIAPIKey},
            {&Defaults::setOllamaAPIKey, &Defaults::ollamaAPIKey},
            {&Defaults::setAnthropicAPIKey, &Defaults::anthropicAPIKey},
            {&Defaults::setGeminiAPIKey, &Defaults::geminiAPIKey}};
        std::atomic<int> stale{0};
        std::vector<std::thread> threads;
        for (const auto& [set, get] : items) {
            threads.emplace_back([set = set, get = get, &stale] {
                Defaults& defaults = Defaults::shared();
                QString typed;
                for (int i = 0; i < 12; ++i) {
                    typed.append(QChar(u'a' + i));
                    (defaults.*set)(typed);
                    if ((defaults.*get)() != typed)
                        ++stale;
                }
                (defaults.*set)(QString());
                if (!(defaults.*get)().isEmpty())
                    ++stale;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(stale.load(), 0);
        for (const QString& key : {QStringLiteral("openAIAPIKey"),
                                   QStringLiteral("ollamaAPIKey"),
                                   QStringLiteral("anthropicAPIKey"),
                                   QStringLiteral("geminiAPIKey")})
            QVERIFY2(itemsWithKey(key).isEmpty(), qPrintable(key));
    }

    void keyTypedJustBeforeQuitIsStored_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("application quits") << "--store-then-quit";
        QTest::newRow("exit() from the event loop") << "--store-then-exit-in-loop";
        QTest::newRow("no application object") << "--store-without-application";
    }

    void keyTypedJustBeforeQuitIsStored()
    {
        QFETCH(QString, mode);
        SecretServiceKeychain(identifier).remove(QStringLiteral("anthropicAPIKey"));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {mode});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        SecretServiceKeychain keychain(identifier);
        QCOMPARE(keychain.read(QStringLiteral("anthropicAPIKey")),
                 std::optional<QString>(QStringLiteral("sk-ant-typed-at-quit")));
    }

    void noSecretLandsInAPlainFile()
    {
        const QByteArray secret = "sk-plaintext-canary-7f3a";
        SecretServiceKeychain keychain(identifier);
        keychain.store(QStringLiteral("geminiAPIKey"), QString::fromLatin1(secret));
        QCOMPARE(keychain.read(QStringLiteral("geminiAPIKey")), std::optional<QString>(QString::fromLatin1(secret)));
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
        // The keyring keeps its collection under the private HOME: there was something to search.
        QVERIFY(files > 0);
        keychain.remove(QStringLiteral("geminiAPIKey"));
    }

    void keyTypedThroughTheSettingsStoreStaysOutOfTheSettingsFile()
    {
        const QByteArray secret = "sk-settings-canary-51c9";
        const auto userDefaults = std::make_shared<JsonFileUserDefaults>();
        PlatformServices services;
        services.userDefaults = userDefaults;
        services.keychain = std::make_shared<SecretServiceKeychain>(identifier);
        Platform::install(services);
        Defaults& defaults = Defaults::shared();
        defaults.setOpenAISelectedModel(QStringLiteral("gpt-4o-mini"));
        defaults.setOpenAIAPIKey(QString::fromLatin1(secret));
        defaults.setActiveAIProvider(AIProvider::gemini);
        QCOMPARE(defaults.openAIAPIKey(), QString::fromLatin1(secret));

        QFile settings(userDefaults->filePath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray contents = settings.readAll();
        QVERIFY(contents.contains("gpt-4o-mini"));
        QVERIFY(!contents.contains(secret));
        QVERIFY(!contents.contains("openAIAPIKey"));
        QDirIterator it(QFileInfo(userDefaults->filePath()).absolutePath(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
        defaults.setOpenAIAPIKey(QString());
        defaults.waitForPendingKeychainWrites();
        Platform::install({});
    }

    // A keyring daemon that stopped answering holds a write only until the answer timeout, or until the
    // calls are cancelled as the application quits, whichever comes first.
    void aStoppedKeyringHoldsAWriteOnlyWithinItsBounds()
    {
        const auto daemon =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        QVERIFY(daemon.isValid());
        SecretServiceKeychain timingOut(identifier, std::chrono::milliseconds(300));
        SecretServiceKeychain quitting(identifier, std::chrono::minutes(10));
        // Connected while it answers, as a running application is; what the reads find does not matter.
        (void)timingOut.read(QStringLiteral("openAIAPIKey"));
        (void)quitting.read(QStringLiteral("openAIAPIKey"));
        QCOMPARE(::kill(pid_t(daemon.value()), SIGSTOP), 0);
        const auto resume = qScopeGuard([&daemon] { ::kill(pid_t(daemon.value()), SIGCONT); });

        const WarningCounter warnings;
        auto timedOut = std::async(std::launch::async, [&timingOut] {
            timingOut.store(QStringLiteral("ollamaAPIKey"), QStringLiteral("sk-never-answered"));
        });
        // D-Bus itself would wait 25 s.
        QVERIFY(timedOut.wait_for(std::chrono::seconds(15)) == std::future_status::ready);
        QVERIFY2(warnings.warnings().join(QLatin1Char(' ')).contains(QStringLiteral("did not answer")),
                 qPrintable(warnings.warnings().join(QLatin1Char(' '))));

        auto cancelled = std::async(std::launch::async, [&quitting] {
            quitting.store(QStringLiteral("ollamaAPIKey"), QStringLiteral("sk-given-up"));
            quitting.remove(QStringLiteral("geminiAPIKey"));
        });
        // Before or during the store: either way neither waits on the daemon any longer.
        quitting.cancelPendingCalls();
        QVERIFY(cancelled.wait_for(std::chrono::seconds(15)) == std::future_status::ready);
        QVERIFY(!warnings.warnings().join(QLatin1Char(' ')).contains(QStringLiteral("sk-")));
    }

    // Last: a locked keyring cannot be unlocked again without a prompt.
    void lockedKeyringReadsAsNothingWithOneWarning()
    {
        SecretServiceKeychain keychain(identifier);
        keychain.store(QStringLiteral("openAIAPIKey"), QStringLiteral("sk-locked"));
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
        SecretCollection* collection = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
        QVERIFY(collection);
        GList* objects = g_list_append(nullptr, collection);
        QVERIFY(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr) > 0);
        g_list_free(objects);
        g_object_unref(collection);
        g_object_unref(service);

        const WarningCounter warnings;
        QCOMPARE(keychain.read(QStringLiteral("openAIAPIKey")), std::nullopt);
        QCOMPARE(keychain.read(QStringLiteral("openAIAPIKey")), std::nullopt);
        QCOMPARE(keychain.read(QStringLiteral("geminiAPIKey")), std::nullopt);
        QCOMPARE(warnings.warnings().size(), 1);
        QVERIFY2(warnings.warnings().first().contains(QStringLiteral("locked")),
                 qPrintable(warnings.warnings().first()));
        QVERIFY(!warnings.warnings().first().contains(QStringLiteral("sk-locked")));
    }
};

namespace {

// Typed, then the process ends at once: nothing may wait for the write but the exit itself.
void typeKeyJustBeforeTheEnd()
{
    PlatformServices services;
    services.keychain = std::make_shared<SecretServiceKeychain>(identifier);
    Platform::install(services);
    Defaults::shared().setAnthropicAPIKey(QStringLiteral("sk-ant-typed"));
    Defaults::shared().setAnthropicAPIKey(QStringLiteral("sk-ant-typed-at-quit"));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--store-then-quit") == 0) {
        QCoreApplication app(argc, argv);
        typeKeyJustBeforeTheEnd();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        return app.exec();
    }
    if (argc > 1 && qstrcmp(argv[1], "--store-then-exit-in-loop") == 0) {
        QCoreApplication app(argc, argv);
        typeKeyJustBeforeTheEnd();
        // The application object is never destroyed: only the exit handlers run.
        QMetaObject::invokeMethod(
            &app, [] { std::exit(0); }, Qt::QueuedConnection);
        return app.exec();
    }
    if (argc > 1 && qstrcmp(argv[1], "--store-without-application") == 0) {
        typeKeyJustBeforeTheEnd();
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSecretServiceKeychain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SecretServiceKeychain.moc"
