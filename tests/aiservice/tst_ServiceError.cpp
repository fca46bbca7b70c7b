#include "aiservice/ServiceError.h"

#include <QTest>

using Case = ServiceError::VendorError::Case;

Q_DECLARE_METATYPE(ProviderError)

class ServiceErrorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownCases_data();
    void ownCases();
    void vendorErrors_data();
    void vendorErrors();
};

void ServiceErrorTest::ownCases_data()
{
    QTest::addColumn<ServiceError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("missingAPIKey") << ServiceError::missingAPIKey() << "Missing API Key";
    QTest::newRow("missingServerURL") << ServiceError::missingServerURL() << "Missing Server URL";
    QTest::newRow("messageNotAvailable") << ServiceError::messageNotAvailable() << "Message not available";
}

void ServiceErrorTest::ownCases()
{
    QFETCH(ServiceError, error);
    QFETCH(QString, text);
    QCOMPARE(error.errorDescription(), text);
    QVERIFY(!error.vendor());
}

void ServiceErrorTest::vendorErrors_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<ProviderError>("wrapped");
    QTest::addColumn<QString>("text");

    const auto openAIObject = [](std::optional<QString> code) {
        return ProviderError(OpenAIErrorObject{QStringLiteral("m"), QStringLiteral("t"), std::nullopt, code});
    };
    const ProviderError refused = TransportError{1, 0, QStringLiteral("Connection refused")};
    const ProviderError undecodable = DecodingError{DecodingError::Kind::invalidJson, QStringLiteral("x")};
    const auto anthropic = [](AnthropicError::Kind kind, const char* description) {
        return ProviderError(AnthropicError{kind, QString::fromUtf8(description)});
    };
    const auto gemini = [](GeminiError::Kind kind) { return ProviderError(GeminiError{kind, QStringLiteral("d")}); };

    QTest::newRow("openai invalid_api_key")
        << int(Case::openAI) << openAIObject(QStringLiteral("invalid_api_key")) << "Invalid API Key";
    QTest::newRow("openai insufficient_quota")
        << int(Case::openAI) << openAIObject(QStringLiteral("insufficient_quota")) << "Insufficient Quota";
    QTest::newRow("openai other code") << int(Case::openAI) << openAIObject(QStringLiteral("rate_limit_exceeded"))
                                       << "An OpenAI error occurred";
    QTest::newRow("openai code in capitals")
        << int(Case::openAI) << openAIObject(QStringLiteral("INVALID_API_KEY")) << "An OpenAI error occurred";
    QTest::newRow("openai no code") << int(Case::openAI) << openAIObject(std::nullopt) << "An OpenAI error occurred";
    QTest::newRow("openai network failure") << int(Case::openAI) << refused << "Unreachable";
    QTest::newRow("openai undecodable") << int(Case::openAI) << undecodable << "Unreachable";
    QTest::newRow("anthropic 401 x-api-key")
        << int(Case::anthropic)
        << anthropic(AnthropicError::Kind::unsuccessfulResponse, "status code 401invalid x-api-key")
        << "Invalid API Key";
    QTest::newRow("anthropic X-API-KEY") << int(
        Case::anthropic) << anthropic(AnthropicError::Kind::unsuccessfulResponse, "status code 401X-API-KEY")
                                         << "An Anthropic error occurred";
    QTest::newRow("anthropic 529") << int(Case::anthropic)
                                   << anthropic(AnthropicError::Kind::unsuccessfulResponse, "status code 529Overloaded")
                                   << "An Anthropic error occurred";
    QTest::newRow("anthropic missing data naming x-api-key")
        << int(Case::anthropic) << anthropic(AnthropicError::Kind::missingData, "x-api-key")
        << "An Anthropic error occurred";
    QTest::newRow("anthropic error event naming x-api-key")
        << int(Case::anthropic) << anthropic(AnthropicError::Kind::errorEvent, "api_error: x-api-key")
        << "An Anthropic error occurred";
    QTest::newRow("anthropic connection failure") << int(Case::anthropic) << refused << "Unreachable";
    QTest::newRow("anthropic decoder error") << int(Case::anthropic) << undecodable << "Unreachable";
    QTest::newRow("gemini invalid key") << int(Case::gemini) << gemini(GeminiError::Kind::invalidAPIKey)
                                        << "Invalid API Key";
    QTest::newRow("gemini internal") << int(Case::gemini) << gemini(GeminiError::Kind::internalError)
                                     << "An internal error occurred";
    QTest::newRow("gemini blocked") << int(Case::gemini) << gemini(GeminiError::Kind::promptBlocked)
                                    << "A Gemini error occurred";
    QTest::newRow("gemini stopped early")
        << int(Case::gemini) << gemini(GeminiError::Kind::responseStoppedEarly) << "A Gemini error occurred";
    QTest::newRow("gemini location") << int(Case::gemini) << gemini(GeminiError::Kind::unsupportedUserLocation)
                                     << "A Gemini error occurred";
    QTest::newRow("gemini image content")
        << int(Case::gemini) << gemini(GeminiError::Kind::promptImageContentError) << "A Gemini error occurred";
    QTest::newRow("gemini foreign error") << int(Case::gemini) << refused << "Unreachable";
    QTest::newRow("ollama decoding") << int(Case::ollama) << undecodable << "Unreachable";
    QTest::newRow("ollama connection") << int(Case::ollama) << refused << "Unreachable";
    QTest::newRow("ollama holding an OpenAI object")
        << int(Case::ollama) << openAIObject(QStringLiteral("invalid_api_key")) << "Unreachable";
}

void ServiceErrorTest::vendorErrors()
{
    QFETCH(int, provider);
    QFETCH(ProviderError, wrapped);
    QFETCH(QString, text);
    const ServiceError error = ServiceError::vendorError(Case(provider), wrapped);
    QCOMPARE(error.kind(), ServiceError::Case::vendorError);
    QCOMPARE(error.errorDescription(), text);
    QCOMPARE(error.vendor()->errorDescription(), text);
}

QTEST_GUILESS_MAIN(ServiceErrorTest)
#include "tst_ServiceError.moc"
