#include "DecoderRun.h"
#include "FixtureHttpServer.h"
#include "aiservice/providers/AnthropicStreamDecoder.h"
#include "aiservice/providers/GeminiStreamDecoder.h"
#include "aiservice/providers/LineSplitter.h"
#include "aiservice/providers/OllamaChatChunk.h"
#include "aiservice/providers/OllamaStreamDecoder.h"
#include "aiservice/providers/OpenAIStreamDecoder.h"

#include <QTest>

using Pieces = QList<QByteArray>;

namespace {

std::unique_ptr<ExchangeDecoder> makeDecoder(const QString& provider)
{
    if (provider == QStringLiteral("openai"))
        return std::make_unique<OpenAIStreamDecoder>();
    if (provider == QStringLiteral("anthropic"))
        return std::make_unique<AnthropicStreamDecoder>();
    if (provider == QStringLiteral("gemini"))
        return std::make_unique<GeminiStreamDecoder>();
    return std::make_unique<OllamaStreamDecoder>();
}

DecoderRun run(const QString& provider,
               const Pieces& pieces,
               int status = 200,
               const std::optional<TransportError>& failure = std::nullopt)
{
    const auto decoder = makeDecoder(provider);
    return runDecoder(*decoder, pieces, status, failure);
}

QByteArray openAIChunk(const QByteArray& content)
{
    return R"({"id":"c1","object":"chat.completion.chunk","created":1716801436,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":")"
        + content + R"("},"logprobs":null,"finish_reason":null}]})";
}

QByteArray ollamaObject(const QByteArray& content, const QByteArray& createdAt = "2024-05-21T14:03:11.246591Z")
{
    return R"({"model":"llama3","created_at":")" + createdAt + R"(","message":{"role":"assistant","content":")"
        + content + R"("},"done":false})";
}

const TransportError connectionReset{2, 200, QStringLiteral("Connection closed")};

} // namespace

class StreamDecodersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transcriptsSurviveAnyCut_data();
    void transcriptsSurviveAnyCut();
    void openAIEvents_data();
    void openAIEvents();
    void anthropicEvents_data();
    void anthropicEvents();
    void geminiResponses_data();
    void geminiResponses();
    void ollamaObjects_data();
    void ollamaObjects();
    void internetDateTimes_data();
    void internetDateTimes();
    void undecodableDateNamesTheText();
    void lineSplitter_data();
    void lineSplitter();
    void stopsWhenConsumerIsGone_data();
    void stopsWhenConsumerIsGone();
};

void StreamDecodersTest::transcriptsSurviveAnyCut_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");

    QTest::newRow("openai stream") << "openai"
                                   << "openai-stream.txt" << 200
                                   << QStringList{"",
                                                  "Grüße",
                                                  " aus Köln",
                                                  "! The log says data: {\"ok\":true}",
                                                  "\ndata: [DONE] is not the end",
                                                  " — 5 € 🙂",
                                                  "-",
                                                  "-"}
                                   << "none";
    QTest::newRow("openai 401") << "openai"
                                << "openai-error-401.json" << 401 << QStringList{}
                                << "OpenAIErrorObject:invalid_api_key";
    QTest::newRow("openai 429") << "openai"
                                << "openai-error-429.json" << 429 << QStringList{}
                                << "OpenAIErrorObject:insufficient_quota";
    QTest::newRow("openai 500") << "openai"
                                << "openai-error-500.json" << 500 << QStringList{} << "OpenAIErrorObject:null";
    QTest::newRow("anthropic stream")
        << "anthropic"
        << "anthropic-stream.txt" << 200
        << QStringList{"-", "-", "-", "Hello", " — naïve café ✓, data: kept", " 日本語", "-", "-", "-"} << "none";
    QTest::newRow("anthropic 401") << "anthropic"
                                   << "anthropic-error-401.json" << 401 << QStringList{}
                                   << "AnthropicError:unsuccessfulResponse:status code 401invalid x-api-key";
    QTest::newRow("anthropic 529") << "anthropic"
                                   << "anthropic-error-529.json" << 529 << QStringList{}
                                   << "AnthropicError:unsuccessfulResponse:status code 529Overloaded";
    QTest::newRow("gemini stream") << "gemini"
                                   << "gemini-stream.txt" << 200
                                   << QStringList{"Bonjour", " à tous, data: ok", "ça va ? 👋"} << "none";
    QTest::newRow("gemini max tokens") << "gemini"
                                       << "gemini-max-tokens.txt" << 200
                                       << QStringList{"Le carnet de voyage au", " 日本 fi", "n."}
                                       << "GeminiError:responseStoppedEarly";
    QTest::newRow("gemini blocked") << "gemini"
                                    << "gemini-blocked.txt" << 200 << QStringList{} << "GeminiError:promptBlocked";
    QTest::newRow("gemini 400 key") << "gemini"
                                    << "gemini-error-400-key.json" << 400 << QStringList{}
                                    << "GeminiError:invalidAPIKey";
    QTest::newRow("gemini 400 location") << "gemini"
                                         << "gemini-error-400-location.json" << 400 << QStringList{}
                                         << "GeminiError:unsupportedUserLocation";
    QTest::newRow("gemini 500") << "gemini"
                                << "gemini-error-500.json" << 500 << QStringList{} << "GeminiError:internalError";
    QTest::newRow("ollama stream") << "ollama"
                                   << "ollama-stream.ndjson" << 200
                                   << QStringList{"The", " brace } stays", " \"quoted {text}\"", " \\ backslash ü", ""}
                                   << "none";
    QTest::newRow("ollama 404") << "ollama"
                                << "ollama-error-404.json" << 404 << QStringList{} << "DecodingError:missingMember";
}

// Pieces arrive cut anywhere: inside a marker, a line break, a JSON string, a multi-byte character.
void StreamDecodersTest::transcriptsSurviveAnyCut()
{
    QFETCH(QString, provider);
    QFETCH(QString, transcript);
    QFETCH(int, status);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);

    const QByteArray bytes = fixture(transcript);
    const DecoderRun whole = run(provider, {bytes}, status);
    QCOMPARE(whole.answers, answers);
    QCOMPARE(kindOf(whole.error), error);

    const auto same = [&](const Pieces& pieces, const QByteArray& how) {
        const DecoderRun cut = run(provider, pieces, status);
        if (cut.answers != whole.answers || kindOf(cut.error) != kindOf(whole.error))
            QFAIL(
                qPrintable(QStringLiteral("differs when cut %1: %2 / %3")
                               .arg(QString::fromLatin1(how), cut.answers.join(QLatin1Char('|')), kindOf(cut.error))));
    };
    for (int at = 1; at < bytes.size(); ++at)
        same(FixtureHttpServer::cut(bytes, {at}), "at " + QByteArray::number(at));
    for (int at = 1; at + 2 < bytes.size(); at += 3)
        same(FixtureHttpServer::cut(bytes, {at, at + 1, at + 2}), "thrice at " + QByteArray::number(at));
    for (const int size : {1, 2, 3, 7, 64})
        same(FixtureHttpServer::cutEvery(bytes, size), "every " + QByteArray::number(size));
}

void StreamDecodersTest::openAIEvents_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<std::optional<TransportError>>("failure");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");
    const std::optional<TransportError> none;

    QTest::newRow("two events in one piece")
        << Pieces{"data: " + openAIChunk("A") + "\n\ndata: " + openAIChunk("B") + "\n\n"} << none
        << QStringList{"A", "B"} << "none";
    const QByteArray event = "data: " + openAIChunk("over three") + "\n\n";
    QTest::newRow("an event over three pieces")
        << FixtureHttpServer::cut(event, {4, 60}) << none << QStringList{"over three"} << "none";
    QTest::newRow("only [DONE]") << Pieces{"data: [DONE]\n\n"} << none << QStringList{} << "none";
    QTest::newRow("[DONE] then more") << Pieces{"data: [DONE]\n\ndata: " + openAIChunk("late") + "\n\n"} << none
                                      << QStringList{"late"} << "none";
    QTest::newRow("comments, CRLF, field without space")
        << Pieces{": keep-alive\r\n\r\nevent: message\r\nid: 7\r\ndata:" + openAIChunk("x") + "\r\n\r\n"} << none
        << QStringList{"x"} << "none";
    QTest::newRow("last event without empty line")
        << Pieces{"data: " + openAIChunk("end")} << none << QStringList{"end"} << "none";
    QTest::newRow("answer text holding data: markers")
        << Pieces{"data: " + openAIChunk("a data: b data:[DONE]") + "\n\n"} << none
        << QStringList{"a data: b data:[DONE]"} << "none";
    QTest::newRow("JSON over two data lines")
        << Pieces{"data: {\"id\":\"c\",\"object\":\"o\",\"created\":1,\ndata: \"model\":\"m\",\"choices\":[]}\n\n"}
        << none << QStringList{"-"} << "none";
    QTest::newRow("error object inside an event")
        << Pieces{"data: " + openAIChunk("A") + "\n\n",
                  "data: {\"error\":{\"message\":\"m\",\"type\":\"server_error\",\"param\":null,\"code\":null}}\n\n",
                  "data: " + openAIChunk("never") + "\n\n"}
        << none << QStringList{"A"} << "OpenAIErrorObject:null";
    QTest::newRow("undecodable event") << Pieces{"data: {\"id\": 1}\n\n", "data: " + openAIChunk("never") + "\n\n"}
                                       << none << QStringList{} << "DecodingError:typeMismatch";
    QTest::newRow("null content, refusal and usage as sent today") << Pieces{
        R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"gpt-4o-mini","service_tier":"default",)"
        R"("system_fingerprint":null,"choices":[{"index":0,"delta":{"role":"assistant","content":null,"refusal":null},)"
        R"("logprobs":null,"finish_reason":null}],"usage":null})"
        "\n\n"} << none << QStringList{"-"} << "none";
    QTest::newRow("chunk without choices")
        << Pieces{"data: {\"id\":\"c\",\"object\":\"o\",\"created\":1,\"model\":\"m\"}\n\n"} << none << QStringList{}
        << "DecodingError:missingMember";
    QTest::newRow("invalid UTF-8") << Pieces{"data: " + openAIChunk("bad \xC3\x28 byte") + "\n\n"} << none
                                   << QStringList{} << "DecodingError:invalidUtf8";
    QTest::newRow("overlong UTF-8") << Pieces{"data: " + openAIChunk("\xC0\xAF") + "\n\n"} << none << QStringList{}
                                    << "DecodingError:invalidUtf8";
    QTest::newRow("reset after a partial event")
        << Pieces{"data: " + openAIChunk("kept") + "\n\ndata: {\"id\":\"cut"} << std::optional(connectionReset)
        << QStringList{"kept"} << "TransportError";
    QTest::newRow("reset after a whole data line, before its empty line")
        << Pieces{"data: " + openAIChunk("A") + "\n\ndata: " + openAIChunk("B") + "\n"}
        << std::optional(connectionReset) << QStringList{"A", "B"} << "TransportError";
    QTest::newRow("reset after an error event's data line")
        << Pieces{"data: {\"error\":{\"message\":\"m\",\"type\":\"server_error\",\"code\":\"c\"}}\n"}
        << std::optional(connectionReset) << QStringList{} << "OpenAIErrorObject:c";
    QTest::newRow("reset inside an event of two data lines")
        << Pieces{"data: {\"id\":\"c\",\"object\":\"o\",\n"} << std::optional(connectionReset) << QStringList{}
        << "TransportError";
    QTest::newRow("bare error body on one line")
        << Pieces{R"({"error":{"message":"Invalid","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})"}
        << none << QStringList{} << "OpenAIErrorObject:invalid_api_key";
}

void StreamDecodersTest::openAIEvents()
{
    QFETCH(Pieces, pieces);
    QFETCH(std::optional<TransportError>, failure);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    const DecoderRun result = run(QStringLiteral("openai"), pieces, 200, failure);
    QCOMPARE(result.answers, answers);
    QCOMPARE(kindOf(result.error), error);
}

void StreamDecodersTest::anthropicEvents_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");

    QTest::newRow("event line, then its data line")
        << 200
        << Pieces{"event: content_block_delta\n",
                  R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})",
                  "\n\n"}
        << QStringList{"Hi"} << "none";
    QTest::newRow("event without delta") << 200 << Pieces{"data: {\"type\":\"message_stop\"}\n"} << QStringList{"-"}
                                         << "none";
    // The provider closes the stream after an error event: ending normally would pass a cut answer off as whole.
    QTest::newRow("error event passes on, then ends the stream")
        << 200
        << Pieces{"event: error\ndata: "
                  "{\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n"}
        << QStringList{"-"} << "AnthropicError:errorEvent";
    QTest::newRow("error event after text, nothing after it")
        << 200
        << Pieces{R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}})"
                  "\n\nevent: error\ndata: "
                  "{\"type\":\"error\",\"error\":{\"type\":\"api_error\",\"message\":\"m\"}}\n\n"
                  R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"lo"}})"
                  "\n\n"}
        << QStringList{"Hel", "-"} << "AnthropicError:errorEvent";
    QTest::newRow("ping, thinking and input_json deltas add no text")
        << 200
        << Pieces{"event: ping\ndata: {\"type\": \"ping\"}\n\n",
                  R"(data: {"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})"
                  "\n",
                  R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"hm"}})"
                  "\n",
                  R"(data: {"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"a\""}})"
                  "\n",
                  R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":15}})"
                  "\r\n"}
        << QStringList{"-", "-", "-", "-", "-"} << "none";
    QTest::newRow("tool_use block without text")
        << 200
        << Pieces{R"(data: {"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t","name":"n","input":{}}})"
                  "\n"}
        << QStringList{"-"} << "none";
    QTest::newRow("missing type") << 200 << Pieces{"data: {\"index\":0}\n"} << QStringList{}
                                  << "AnthropicError:missingData";
    QTest::newRow("message without usage")
        << 200
        << Pieces{R"(data: {"type":"message_start","message":{"id":"m","type":"message","role":"assistant","content":[],"model":"c"}})"
                  "\n"}
        << QStringList{} << "AnthropicError:missingData";
    QTest::newRow("not JSON") << 200 << Pieces{"data: {oops\n"} << QStringList{} << "DecodingError:invalidJson";
    QTest::newRow("invalid UTF-8") << 200 << Pieces{"data: {\"type\":\"\xFF\"}\n"} << QStringList{}
                                   << "DecodingError:invalidUtf8";
    QTest::newRow("unsuccessful, body not an error body") << 502 << Pieces{"<html>Bad gateway</html>"} << QStringList{}
                                                          << "AnthropicError:unsuccessfulResponse:status code 502";
    QTest::newRow("unsuccessful, body in pieces")
        << 401
        << FixtureHttpServer::cut(
               R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})", {10, 50})
        << QStringList{} << "AnthropicError:unsuccessfulResponse:status code 401invalid x-api-key";
}

void StreamDecodersTest::anthropicEvents()
{
    QFETCH(int, status);
    QFETCH(Pieces, pieces);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    const DecoderRun result = run(QStringLiteral("anthropic"), pieces, status);
    QCOMPARE(result.answers, answers);
    QCOMPARE(kindOf(result.error), error);
}

void StreamDecodersTest::geminiResponses_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<std::optional<TransportError>>("failure");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");
    const std::optional<TransportError> none;

    QTest::newRow("two text parts joined by a space") << Pieces{
        R"(data: {"candidates":[{"content":{"parts":[{"text":"one"},{"functionCall":{"name":"f"}},{"text":"two"}],"role":"model"}}]})"
        "\r\n\r\n"} << none << QStringList{"one two"} << "none";
    QTest::newRow("no candidates") << Pieces{"data: {\"usageMetadata\":{\"promptTokenCount\":3}}\n\n"} << none
                                   << QStringList{"-"} << "none";
    QTest::newRow("candidate without text part")
        << Pieces{"data: "
                  "{\"candidates\":[{\"content\":{\"parts\":[],\"role\":\"model\"},\"finishReason\":\"STOP\"}]}\n"}
        << none << QStringList{"-"} << "none";
    QTest::newRow("stopped for safety, without content")
        << Pieces{"data: {\"candidates\":[{\"finishReason\":\"SAFETY\",\"index\":0,\"safetyRatings\":[]}]}\n"} << none
        << QStringList{} << "GeminiError:responseStoppedEarly";
    // The last words come before the error, whatever the reason.
    QTest::newRow("unknown finish reason, with text")
        << Pieces{"data: "
                  "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"x\"}]},\"finishReason\":\"BLOCKLIST\"}]}\n",
                  "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"never\"}]}}]}\n"}
        << none << QStringList{"x"} << "GeminiError:responseStoppedEarly";
    QTest::newRow("other error reason")
        << Pieces{R"({"error":{"code":400,"message":"Bad","status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_SERVICE_BLOCKED"}]}})"}
        << none << QStringList{} << "GeminiError:internalError";
    QTest::newRow("not an error object") << Pieces{"<html>502</html>"} << none << QStringList{}
                                         << "GeminiError:internalError";
    QTest::newRow("undecodable data line")
        << Pieces{"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"ok\"}]}}]}\n", "data: [1,2]\n"} << none
        << QStringList{"ok"} << "GeminiError:internalError";
    QTest::newRow("invalid UTF-8")
        << Pieces{"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"\xED\xA0\x80\"}]}}]}\n"} << none
        << QStringList{} << "GeminiError:internalError";
    // Once the stream has begun, the provider can only report a failure as an event.
    QTest::newRow("error object as an event")
        << Pieces{"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"ok\"}]}}]}\r\n\r\n",
                  "data: {\"error\": {\"code\": 503, \"message\": \"The model is overloaded. Please try again "
                  "later.\", "
                  "\"status\": \"UNAVAILABLE\"}}\r\n\r\n",
                  "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"never\"}]}}]}\r\n\r\n"}
        << none << QStringList{"ok"} << "GeminiError:internalError";
    QTest::newRow("invalid key as an event") << Pieces{
        R"(data: {"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID"}]}})"
        "\n\n"} << none << QStringList{} << "GeminiError:invalidAPIKey";
    QTest::newRow("answer text quoting \"error\"")
        << Pieces{R"(data: {"candidates":[{"content":{"parts":[{"text":"the \"error\": key"}]}}]})"
                  "\n\n"}
        << none << QStringList{"the \"error\": key"} << "none";
    QTest::newRow("connection lost")
        << Pieces{"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"ok\"}]}}]}\n\ndata: {\"cand"}
        << std::optional(connectionReset) << QStringList{"ok"} << "GeminiError:internalError";
}

void StreamDecodersTest::geminiResponses()
{
    QFETCH(Pieces, pieces);
    QFETCH(std::optional<TransportError>, failure);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    const DecoderRun result = run(QStringLiteral("gemini"), pieces, 200, failure);
    QCOMPARE(result.answers, answers);
    QCOMPARE(kindOf(result.error), error);
}

void StreamDecodersTest::ollamaObjects_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<std::optional<TransportError>>("failure");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("error");
    const std::optional<TransportError> none;

    QTest::newRow("two objects in one piece") << 200 << Pieces{ollamaObject("A") + "\n" + ollamaObject("B") + "\n"}
                                              << none << QStringList{"A", "B"} << "none";
    QTest::newRow("objects back to back")
        << 200 << Pieces{ollamaObject("A") + ollamaObject("B")} << none << QStringList{"A", "B"} << "none";
    QTest::newRow("an object over three pieces")
        << 200 << FixtureHttpServer::cut(ollamaObject("three"), {1, 40}) << none << QStringList{"three"} << "none";
    QTest::newRow("brace and escaped quote in strings")
        << 200 << Pieces{ollamaObject(R"(} \"}{\" {)")} << none << QStringList{"} \"}{\" {"} << "none";
    QTest::newRow("escaped quote, then a lone closing brace")
        << 200 << Pieces{ollamaObject(R"(say \"}\" now)"), ollamaObject("next")} << none
        << QStringList{"say \"}\" now", "next"} << "none";
    QTest::newRow("escaped quote, then a lone opening brace")
        << 200 << Pieces{ollamaObject(R"(open \"{\" only)"), ollamaObject("next")} << none
        << QStringList{"open \"{\" only", "next"} << "none";
    QTest::newRow("escaped backslash before a quote")
        << 200 << Pieces{ollamaObject(R"(a\\)"), ollamaObject("b")} << none << QStringList{"a\\", "b"} << "none";
    QTest::newRow("message null")
        << 200 << Pieces{R"({"model":"m","created_at":"2024-05-21T14:03:11Z","message":null,"done":true})"} << none
        << QStringList{"-"} << "none";
    QTest::newRow("missing done") << 200
                                  << Pieces{R"({"model":"m","created_at":"2024-05-21T14:03:11Z"})",
                                            ollamaObject("never")}
                                  << none << QStringList{} << "DecodingError:missingMember";
    QTest::newRow("bad date") << 200 << Pieces{ollamaObject("x", "yesterday")} << none << QStringList{}
                              << "DecodingError:invalidDate";
    QTest::newRow("error object mid-stream") << 200 << Pieces{ollamaObject("A"), R"({"error":"out of memory"})"} << none
                                             << QStringList{"A"} << "DecodingError:missingMember";
    QTest::newRow("connection refused") << 0 << Pieces{}
                                        << std::optional(TransportError{1, 0, QStringLiteral("refused")})
                                        << QStringList{} << "TransportError";
    QTest::newRow("reset with an object pending")
        << 200 << Pieces{ollamaObject("A"), "{\"model\":"} << std::optional(connectionReset) << QStringList{"A"}
        << "TransportError";
    QTest::newRow("unsuccessful status, no object")
        << 502 << Pieces{"Bad Gateway"} << std::optional(TransportError{403, 502, QStringLiteral("Bad Gateway")})
        << QStringList{} << "TransportError";
    QTest::newRow("empty body") << 200 << Pieces{} << none << QStringList{} << "none";
}

void StreamDecodersTest::ollamaObjects()
{
    QFETCH(int, status);
    QFETCH(Pieces, pieces);
    QFETCH(std::optional<TransportError>, failure);
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    const DecoderRun result = run(QStringLiteral("ollama"), pieces, status, failure);
    QCOMPARE(result.answers, answers);
    QCOMPARE(kindOf(result.error), error);
}

void StreamDecodersTest::internetDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // empty: does not parse

    QTest::newRow("fractional, Z") << "2024-05-21T14:03:11.246Z"
                                   << "2024-05-21T14:03:11.246Z";
    QTest::newRow("nanoseconds") << "2024-05-21T14:03:11.270135834Z"
                                 << "2024-05-21T14:03:11.270Z";
    QTest::newRow("offset") << "2024-05-21T07:03:11.5-07:00"
                            << "2024-05-21T14:03:11.500Z";
    QTest::newRow("whole seconds") << "2024-05-21T14:03:11Z"
                                   << "2024-05-21T14:03:11.000Z";
    QTest::newRow("positive offset") << "2024-05-22T00:33:11+10:30"
                                     << "2024-05-21T14:03:11.000Z";
    QTest::newRow("no zone") << "2024-05-21T14:03:11"
                             << "";
    QTest::newRow("empty fraction") << "2024-05-21T14:03:11.Z"
                                    << "";
    QTest::newRow("no such day") << "2024-02-30T14:03:11Z"
                                 << "";
    QTest::newRow("date only") << "2024-05-21"
                               << "";
    QTest::newRow("trailing text") << "2024-05-21T14:03:11Zx"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void StreamDecodersTest::internetDateTimes()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const auto parsed = parseInternetDateTime(text);
    QCOMPARE(parsed ? parsed->toString(Qt::ISODateWithMs) : QString(), utc);
}

void StreamDecodersTest::undecodableDateNamesTheText()
{
    const auto chunk = OllamaChatChunk::decode(ollamaObject("x", "2024-05-21 14:03"));
    const auto* error = std::get_if<DecodingError>(&chunk);
    QVERIFY(error);
    QCOMPARE(error->description, QStringLiteral("Cannot decode date string 2024-05-21 14:03"));
}

void StreamDecodersTest::lineSplitter_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << Pieces{"a\nb\n"} << QStringList{"a", "b"};
    QTest::newRow("CRLF split between pieces") << Pieces{"a\r", "\nb\r\n"} << QStringList{"a", "b"};
    QTest::newRow("CR alone") << Pieces{"a\rb\r", "c"} << QStringList{"a", "b", "c"};
    QTest::newRow("empty lines") << Pieces{"\n\r\n\r"} << QStringList{"", "", ""};
    QTest::newRow("line over pieces") << Pieces{"ab", "c", "d\n"} << QStringList{"abcd"};
    QTest::newRow("unterminated last line") << Pieces{"a\nlast"} << QStringList{"a", "last"};
}

void StreamDecodersTest::lineSplitter()
{
    QFETCH(Pieces, pieces);
    QFETCH(QStringList, lines);
    LineSplitter splitter;
    QStringList seen;
    const auto collect = [&](QByteArrayView line) {
        seen.append(QString::fromUtf8(line));
        return true;
    };
    for (const QByteArray& piece : pieces)
        splitter.feed(piece, collect);
    splitter.finish(collect);
    QCOMPARE(seen, lines);
}

void StreamDecodersTest::stopsWhenConsumerIsGone_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("transcript");
    QTest::newRow("openai") << "openai"
                            << "openai-stream.txt";
    QTest::newRow("anthropic") << "anthropic"
                               << "anthropic-stream.txt";
    QTest::newRow("gemini") << "gemini"
                            << "gemini-stream.txt";
    QTest::newRow("ollama") << "ollama"
                            << "ollama-stream.ndjson";
}

// One piece holds many elements; once the consumer is gone not one more is handed out.
void StreamDecodersTest::stopsWhenConsumerIsGone()
{
    QFETCH(QString, provider);
    QFETCH(QString, transcript);
    const auto decoder = makeDecoder(provider);
    decoder->setStatus(200);
    int handed = 0;
    const auto error = decoder->feed(fixture(transcript), [&](StreamElement&&) {
        ++handed;
        return false;
    });
    QVERIFY(!error);
    QCOMPARE(handed, 1);
}

QTEST_GUILESS_MAIN(StreamDecodersTest)
#include "tst_StreamDecoders.moc"
