#include "platform/Platform.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "settings/Default.h"
#include "settings/Defaults.h"
#include "support/WarningCounter.h"

#include <QTest>
#include <functional>
#include <future>

Q_DECLARE_METATYPE(std::function<QVariant()>)
Q_DECLARE_METATYPE(KeyPath<QString>)
Q_DECLARE_METATYPE(KeyPath<bool>)
Q_DECLARE_METATYPE(AIProvider)

// Every setting read and written through Defaults::shared(), over fresh in-memory stores per test.
class TestDefaults : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<MemoryUserDefaults> m_userDefaults;
    std::shared_ptr<MemoryKeychain> m_keychain;

    static Defaults& defaults() { return Defaults::shared(); }

private Q_SLOTS:
    void init()
    {
        m_userDefaults = std::make_shared<MemoryUserDefaults>();
        m_keychain = std::make_shared<MemoryKeychain>();
        PlatformServices services;
        services.userDefaults = m_userDefaults;
        services.keychain = m_keychain;
        Platform::install(services);
    }

    void cleanup() { defaults().waitForPendingKeychainWrites(); }

    void freshStoreReadsEveryDefault_data()
    {
        QTest::addColumn<std::function<QVariant()>>("read");
        QTest::addColumn<QVariant>("expected");
        auto add = [](const char* name, std::function<QVariant()> read, QVariant expected) {
            QTest::newRow(name) << read << expected;
        };
        add(
            "activeAIProvider",
            [] { return QVariant(AIProviders::rawValue(defaults().activeAIProvider())); },
            QStringLiteral("OpenAI"));
        add(
            "openAISelectedModel", [] { return QVariant(defaults().openAISelectedModel()); }, QStringLiteral("gpt-4o"));
        add(
            "anthropicSelectedModel",
            [] { return QVariant(defaults().anthropicSelectedModel()); },
            QStringLiteral("claude-2.0"));
        add(
            "geminiSelectedModel",
            [] { return QVariant(defaults().geminiSelectedModel()); },
            QStringLiteral("models/gemini-pro"));
        add(
            "ollamaSelectedModel", [] { return QVariant(defaults().ollamaSelectedModel()); }, QStringLiteral("llama3"));
        add(
            "ollamaServerURL",
            [] { return QVariant(defaults().ollamaServerURL()); },
            QStringLiteral("http://localhost:11434"));
        add(
            "autoCompleteEnabled", [] { return QVariant(defaults().autoCompleteEnabled()); }, true);
        add(
            "autoInsertInAppEnabled", [] { return QVariant(defaults().autoInsertInAppEnabled()); }, false);
        add(
            "shortcutReminderEnabled", [] { return QVariant(defaults().shortcutReminderEnabled()); }, false);
        add(
            "hasOnboardingFlowCompletedOnce",
            [] { return QVariant(defaults().hasOnboardingFlowCompletedOnce()); },
            false);
        add(
            "crashReportingEnabled", [] { return QVariant(defaults().crashReportingEnabled()); }, true);
        add(
            "openAIAPIKey", [] { return QVariant(defaults().openAIAPIKey()); }, QString());
        add(
            "ollamaAPIKey", [] { return QVariant(defaults().ollamaAPIKey()); }, QString());
        add(
            "anthropicAPIKey", [] { return QVariant(defaults().anthropicAPIKey()); }, QString());
        add(
            "geminiAPIKey", [] { return QVariant(defaults().geminiAPIKey()); }, QString());
    }

    void freshStoreReadsEveryDefault()
    {
        QFETCH(std::function<QVariant()>, read);
        QFETCH(QVariant, expected);
        QCOMPARE(read(), expected);
        // A default is what a read returns, never something written.
        QVERIFY(m_userDefaults->snapshot().isEmpty());
        QVERIFY(m_keychain->operations().isEmpty());
    }

    void textSettingsRoundTripUnderTheirOwnKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<KeyPath<QString>>("keyPath");
        QTest::newRow("openAISelectedModel") << "openAISelectedModel" << DefaultsKeyPath::openAISelectedModel;
        QTest::newRow("anthropicSelectedModel") << "anthropicSelectedModel" << DefaultsKeyPath::anthropicSelectedModel;
        QTest::newRow("geminiSelectedModel") << "geminiSelectedModel" << DefaultsKeyPath::geminiSelectedModel;
        QTest::newRow("ollamaSelectedModel") << "ollamaSelectedModel" << DefaultsKeyPath::ollamaSelectedModel;
        QTest::newRow("ollamaServerURL") << "ollamaServerURL" << DefaultsKeyPath::ollamaServerURL;
    }

    void textSettingsRoundTripUnderTheirOwnKey()
    {
        QFETCH(QString, key);
        QFETCH(KeyPath<QString>, keyPath);
        const Default<QString> setting(keyPath);
        setting.setWrappedValue(QStringLiteral("some-model-ü"));
        QCOMPARE(m_userDefaults->object(key), QVariant(QStringLiteral("some-model-ü")));
        QCOMPARE(setting.wrappedValue(), QStringLiteral("some-model-ü"));
        // An empty text is a value like any other in the user defaults.
        setting.projectedValue().set(QString());
        QCOMPARE(m_userDefaults->object(key).typeId(), QMetaType::QString);
        QCOMPARE(setting.projectedValue().get(), QString());
    }

    void boolSettingsRoundTripAsBool_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<KeyPath<bool>>("keyPath");
        QTest::addColumn<bool>("defaultValue");
        QTest::newRow("autoCompleteEnabled") << "autoCompleteEnabled" << DefaultsKeyPath::autoCompleteEnabled << true;
        QTest::newRow("autoInsertInAppEnabled")
            << "autoInsertInAppEnabled" << DefaultsKeyPath::autoInsertInAppEnabled << false;
        QTest::newRow("shortcutReminderEnabled")
            << "shortcutReminderEnabled" << DefaultsKeyPath::shortcutReminderEnabled << false;
        QTest::newRow("hasOnboardingFlowCompletedOnce")
            << "hasOnboardingFlowCompletedOnce" << DefaultsKeyPath::hasOnboardingFlowCompletedOnce << false;
        QTest::newRow("crashReportingEnabled")
            << "crashReportingEnabled" << DefaultsKeyPath::crashReportingEnabled << true;
    }

    void boolSettingsRoundTripAsBool()
    {
        QFETCH(QString, key);
        QFETCH(KeyPath<bool>, keyPath);
        QFETCH(bool, defaultValue);
        const Default<bool> setting(keyPath);
        setting.setWrappedValue(!defaultValue);
        QCOMPARE(m_userDefaults->object(key).typeId(), QMetaType::Bool);
        QCOMPARE(setting.wrappedValue(), !defaultValue);
        setting.projectedValue().set(defaultValue);
        // Writing the default stores it; it is not taken as "remove".
        QCOMPARE(m_userDefaults->object(key), QVariant(defaultValue));
        QCOMPARE(setting.wrappedValue(), defaultValue);
    }

    void valueOfAnotherKindReadsAsTheDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::function<QVariant()>>("read");
        QTest::addColumn<QVariant>("expected");
        const std::function<QVariant()> autoComplete = [] { return QVariant(defaults().autoCompleteEnabled()); };
        const std::function<QVariant()> autoInsert = [] { return QVariant(defaults().autoInsertInAppEnabled()); };
        const std::function<QVariant()> model = [] { return QVariant(defaults().openAISelectedModel()); };
        QTest::newRow("text \"false\" under a Bool key")
            << "autoCompleteEnabled" << QVariant(QStringLiteral("false")) << autoComplete << QVariant(true);
        QTest::newRow("text \"true\" under a Bool key")
            << "autoInsertInAppEnabled" << QVariant(QStringLiteral("true")) << autoInsert << QVariant(false);
        QTest::newRow("number 1 under a Bool key")
            << "autoInsertInAppEnabled" << QVariant(1.0) << autoInsert << QVariant(false);
        QTest::newRow("Bool under a text key")
            << "openAISelectedModel" << QVariant(true) << model << QVariant(QStringLiteral("gpt-4o"));
        QTest::newRow("number under a text key")
            << "openAISelectedModel" << QVariant(4.0) << model << QVariant(QStringLiteral("gpt-4o"));
        QTest::newRow("list under a text key") << "openAISelectedModel" << QVariant(QVariantList{QStringLiteral("a")})
                                               << model << QVariant(QStringLiteral("gpt-4o"));
    }

    void valueOfAnotherKindReadsAsTheDefault()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(std::function<QVariant()>, read);
        QFETCH(QVariant, expected);
        m_userDefaults->setRawObject(key, stored);
        QCOMPARE(read(), expected);
        // Nothing is rewritten.
        QCOMPARE(m_userDefaults->object(key), stored);
    }

    void activeAIProviderReadsItsRawValueExactly_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<AIProvider>("expected");
        QTest::newRow("Anthropic") << QVariant(QStringLiteral("Anthropic")) << AIProvider::anthropic;
        QTest::newRow("Ollama") << QVariant(QStringLiteral("Ollama")) << AIProvider::ollama;
        QTest::newRow("OpenAI") << QVariant(QStringLiteral("OpenAI")) << AIProvider::openAI;
        QTest::newRow("Gemini") << QVariant(QStringLiteral("Gemini")) << AIProvider::gemini;
        QTest::newRow("lower-case anthropic") << QVariant(QStringLiteral("anthropic")) << AIProvider::openAI;
        QTest::newRow("lower-case openai") << QVariant(QStringLiteral("openai")) << AIProvider::openAI;
        QTest::newRow("trailing space") << QVariant(QStringLiteral("Gemini ")) << AIProvider::openAI;
        QTest::newRow("empty text") << QVariant(QString()) << AIProvider::openAI;
        QTest::newRow("a Bool") << QVariant(true) << AIProvider::openAI;
    }

    void activeAIProviderReadsItsRawValueExactly()
    {
        QFETCH(QVariant, stored);
        QFETCH(AIProvider, expected);
        m_userDefaults->setRawObject(QStringLiteral("activeAIProvider"), stored);
        QCOMPARE(Default<AIProvider>(DefaultsKeyPath::activeAIProvider).wrappedValue(), expected);
    }

    void activeAIProviderIsStoredAsItsRawValue()
    {
        for (const AIProvider provider : AIProviders::allCases()) {
            defaults().setActiveAIProvider(provider);
            QCOMPARE(m_userDefaults->object(QStringLiteral("activeAIProvider")),
                     QVariant(AIProviders::rawValue(provider)));
            QCOMPARE(defaults().activeAIProvider(), provider);
        }
    }

    void apiKeysLiveInTheKeychainUnderTheirOwnKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<KeyPath<QString>>("keyPath");
        QTest::newRow("openAIAPIKey") << "openAIAPIKey" << DefaultsKeyPath::openAIAPIKey;
        QTest::newRow("ollamaAPIKey") << "ollamaAPIKey" << DefaultsKeyPath::ollamaAPIKey;
        QTest::newRow("anthropicAPIKey") << "anthropicAPIKey" << DefaultsKeyPath::anthropicAPIKey;
        QTest::newRow("geminiAPIKey") << "geminiAPIKey" << DefaultsKeyPath::geminiAPIKey;
    }

    void apiKeysLiveInTheKeychainUnderTheirOwnKey()
    {
        QFETCH(QString, key);
        QFETCH(KeyPath<QString>, keyPath);
        const Default<QString> setting(keyPath);

        setting.setWrappedValue(QStringLiteral("sk-test"));
        // Read at once after the asynchronous write: the read waits for it.
        QCOMPARE(setting.wrappedValue(), QStringLiteral("sk-test"));
        QCOMPARE(m_keychain->items().value(key), QStringLiteral("sk-test"));
        QVERIFY(m_userDefaults->snapshot().isEmpty());

        // Only the empty text removes the item; spaces are a value.
        setting.projectedValue().set(QStringLiteral(" "));
        QCOMPARE(setting.wrappedValue(), QStringLiteral(" "));
        setting.projectedValue().set(QString());
        QCOMPARE(setting.wrappedValue(), QString());
        QVERIFY(!m_keychain->items().contains(key));
        QCOMPARE(m_keychain->operations().constLast(), QStringLiteral("remove ") + key);
    }

    void unreadableKeychainReadsAsEmptyText()
    {
        defaults().setGeminiAPIKey(QStringLiteral("g-key"));
        defaults().waitForPendingKeychainWrites();
        m_keychain->setAvailable(false);
        QCOMPARE(defaults().geminiAPIKey(), QString());
        // A dropped write leaves whatever the keychain holds.
        defaults().setGeminiAPIKey(QStringLiteral("other"));
        defaults().waitForPendingKeychainWrites();
        m_keychain->setAvailable(true);
        QCOMPARE(defaults().geminiAPIKey(), QStringLiteral("g-key"));
    }

    void changesApplyToTheNextRead()
    {
        // Consumers build their wrapper once and read at each use: no cache in between.
        const Default<bool> autoComplete(DefaultsKeyPath::autoCompleteEnabled);
        QVERIFY(autoComplete.wrappedValue());
        defaults().setAutoCompleteEnabled(false);
        QVERIFY(!autoComplete.wrappedValue());
        m_userDefaults->setBool(QStringLiteral("autoCompleteEnabled"), true);
        QVERIFY(autoComplete.wrappedValue());
    }

    // Quitting waits for the keychain up to the bound: a write that ends meanwhile is stored, one the
    // keychain holds is given up and named in the log (its key, never its text), and no write starts later.
    void quittingBoundsTheWaitForKeychainWrites()
    {
        WarningCounter warnings;
        Defaults quitting;
        quitting.setOpenAIAPIKey(QStringLiteral("sk-stored-in-time"));
        quitting.waitForPendingKeychainWrites();
        m_keychain->holdWrites();
        quitting.setAnthropicAPIKey(QStringLiteral("sk-ant-held-back"));
        QVERIFY(m_keychain->waitUntilWriteIsHeld());
        quitting.setGeminiAPIKey(QString());

        // The hold is never released: only the bound lets this return.
        quitting.finishKeychainWrites(std::chrono::milliseconds(200));
        QCOMPARE(m_keychain->operations(), QStringList{QStringLiteral("store openAIAPIKey")});
        const QString logged = warnings.warnings().join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QStringLiteral("anthropicAPIKey")), qPrintable(logged));
        QVERIFY2(logged.contains(QStringLiteral("geminiAPIKey")), qPrintable(logged));
        QVERIFY(!logged.contains(QStringLiteral("openAIAPIKey")));
        QVERIFY(!logged.contains(QStringLiteral("sk-")));

        quitting.setOpenAIAPIKey(QStringLiteral("sk-after-quitting"));
        quitting.waitForPendingKeychainWrites();
        QCOMPARE(m_keychain->operations(), QStringList{QStringLiteral("store openAIAPIKey")});
        QCOMPARE(m_keychain->items().value(QStringLiteral("openAIAPIKey")), QStringLiteral("sk-stored-in-time"));
    }

    void sharedIsOneInstanceOnEveryThread()
    {
        // A key typed on a worker: a read here goes through the same keychain queue and so waits for it.
        std::future<Defaults*> fromWorker = std::async(std::launch::async, [] {
            Defaults& defaults = Defaults::shared();
            defaults.setGeminiAPIKey(QStringLiteral("typed on a worker"));
            return &defaults;
        });
        QCOMPARE(fromWorker.get(), &Defaults::shared());
        QCOMPARE(Defaults::shared().geminiAPIKey(), QStringLiteral("typed on a worker"));
    }
};

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_Defaults.moc"
