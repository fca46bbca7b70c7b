#include "aiservice/AIVendorService.h"

#include <QTest>

Q_DECLARE_METATYPE(AIProvider)

class ProviderTypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void providerFromRawValue_data();
    void providerFromRawValue();
    void roleFromRawValue_data();
    void roleFromRawValue();
    void nextModel_data();
    void nextModel();
    void nextModelCyclesThroughEveryList_data();
    void nextModelCyclesThroughEveryList();
    void anthropicModel_data();
    void anthropicModel();
};

void ProviderTypesTest::providerFromRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<AIProvider>>("provider");
    QTest::newRow("Anthropic") << "Anthropic" << std::optional(AIProvider::anthropic);
    QTest::newRow("Ollama") << "Ollama" << std::optional(AIProvider::ollama);
    QTest::newRow("OpenAI") << "OpenAI" << std::optional(AIProvider::openAI);
    QTest::newRow("Gemini") << "Gemini" << std::optional(AIProvider::gemini);
    QTest::newRow("openai") << "openai" << std::optional<AIProvider>();
    QTest::newRow("trailing space") << "OpenAI " << std::optional<AIProvider>();
    QTest::newRow("empty") << "" << std::optional<AIProvider>();
}

void ProviderTypesTest::providerFromRawValue()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<AIProvider>, provider);
    QCOMPARE(AIProviders::fromRawValue(raw), provider);
    if (provider)
        QCOMPARE(AIProviders::rawValue(*provider), raw);
}

void ProviderTypesTest::roleFromRawValue_data()
{
    using Role = ChatStreamRequest::Message::Role;
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<Role>>("role");
    QTest::newRow("system") << "system" << std::optional(Role::system);
    QTest::newRow("assistant") << "assistant" << std::optional(Role::assistant);
    QTest::newRow("user") << "user" << std::optional(Role::user);
    QTest::newRow("User") << "User" << std::optional<Role>();
    QTest::newRow("model") << "model" << std::optional<Role>();
}

void ProviderTypesTest::roleFromRawValue()
{
    using Role = ChatStreamRequest::Message::Role;
    QFETCH(QString, raw);
    QFETCH(std::optional<Role>, role);
    QCOMPARE(ChatStreamRequest::Message::roleFromRawValue(raw), role);
    if (role)
        QCOMPARE(ChatStreamRequest::Message::rawValue(*role), raw);
}

void ProviderTypesTest::nextModel_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QString>("next");

    QTest::newRow("openai wraps") << "gpt-4o-mini" << AIProvider::openAI << "gpt-3.5-turbo";
    QTest::newRow("openai steps") << "gpt-4" << AIProvider::openAI << "gpt-4-turbo";
    QTest::newRow("openai, capitals do not match") << "GPT-4" << AIProvider::openAI << "gpt-3.5-turbo";
    QTest::newRow("ollama wraps") << "mistral" << AIProvider::ollama << "llama3";
    QTest::newRow("ollama, unlisted") << "phi3" << AIProvider::ollama << "llama3";
    QTest::newRow("ollama, empty") << "" << AIProvider::ollama << "llama3";
    QTest::newRow("gemini wraps") << "models/gemini-pro-vision" << AIProvider::gemini << "gemini-1.5-flash";
    QTest::newRow("gemini, unprefixed form of a prefixed entry")
        << "gemini-pro" << AIProvider::gemini << "gemini-1.5-flash";
    QTest::newRow("gemini steps") << "gemini-1.5-flash" << AIProvider::gemini << "models/gemini-1.5-pro-latest";
    QTest::newRow("anthropic wraps") << "claude-3-haiku-20240307" << AIProvider::anthropic << "claude-2.0";
    QTest::newRow("anthropic steps") << "claude-3-sonnet-20240229" << AIProvider::anthropic
                                     << "claude-3-5-sonnet-20240620";
    QTest::newRow("another provider's model") << "gpt-4o" << AIProvider::anthropic << "claude-2.0";
}

void ProviderTypesTest::nextModel()
{
    QFETCH(QString, current);
    QFETCH(AIProvider, provider);
    QFETCH(QString, next);
    QCOMPARE(AIVendorService::nextModel(current, provider), next);
}

void ProviderTypesTest::nextModelCyclesThroughEveryList_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("openai") << AIProvider::openAI
                            << QStringList{"gpt-3.5-turbo", "gpt-4", "gpt-4-turbo", "gpt-4o", "gpt-4o-mini"};
    QTest::newRow("ollama") << AIProvider::ollama << QStringList{"llama3", "mistral"};
    QTest::newRow("anthropic") << AIProvider::anthropic
                               << QStringList{"claude-2.0",
                                              "claude-2.1",
                                              "claude-instant-1.2",
                                              "claude-3-opus-20240229",
                                              "claude-3-sonnet-20240229",
                                              "claude-3-5-sonnet-20240620",
                                              "claude-3-haiku-20240307"};
    QTest::newRow("gemini") << AIProvider::gemini
                            << QStringList{"gemini-1.5-flash",
                                           "models/gemini-1.5-pro-latest",
                                           "models/gemini-pro",
                                           "models/gemini-pro-vision"};
}

// Stepping from the first entry visits every entry in the pickers' order and comes back.
void ProviderTypesTest::nextModelCyclesThroughEveryList()
{
    QFETCH(AIProvider, provider);
    QFETCH(QStringList, names);
    QStringList visited{names.first()};
    for (qsizetype i = 1; i <= names.size(); ++i)
        visited.append(AIVendorService::nextModel(visited.last(), provider));
    QCOMPARE(visited, names + QStringList{names.first()});
}

void ProviderTypesTest::anthropicModel_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("sent");
    for (const SettingsModelItem& item : AIVendorService::anthropicModels())
        QTest::newRow(qPrintable(item.name)) << item.name << item.name;
    QTest::newRow("empty") << ""
                           << "claude-2.0";
    QTest::newRow("unlisted") << "claude-3-5-sonnet-latest"
                              << "claude-2.0";
    QTest::newRow("capitals") << "CLAUDE-2.1"
                              << "claude-2.0";
}

void ProviderTypesTest::anthropicModel()
{
    QFETCH(QString, selected);
    QFETCH(QString, sent);
    QCOMPARE(AIVendorService::anthropicModel(selected), sent);
}

QTEST_GUILESS_MAIN(ProviderTypesTest)
#include "tst_ProviderTypes.moc"
