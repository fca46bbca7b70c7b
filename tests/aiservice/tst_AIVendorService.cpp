#include "DecoderRun.h"
#include "FixtureHttpServer.h"
#include "aiservice/AIVendorService.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "support/EventLoopDrain.h"
#include "support/ServiceSentinel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using Message = ChatStreamRequest::Message;
using Messages = QList<Message>;
using Headers = QList<QPair<QByteArray, QByteArray>>;
using Reply = FixtureHttpServer::Reply;

Q_DECLARE_METATYPE(AIProvider)
Q_DECLARE_METATYPE(Reply)

namespace {

const QString openAIKey = QStringLiteral("sk-test-openai-4f9c2e7d1b8a");
const QString anthropicKey = QStringLiteral("sk-ant-test-83hd92kq0z");
const QString geminiKey = QStringLiteral("AIzaTestKey-77xQp3m");

Message systemMessage(const QString& text)
{
    return {Message::Role::system, text, {}};
}
Message userMessage(const QString& text)
{
    return {Message::Role::user, text, {}};
}
Message assistantMessage(const QString& text)
{
    return {Message::Role::assistant, text, {}};
}

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QByteArray contentType(AIProvider provider)
{
    return provider == AIProvider::ollama ? "application/x-ndjson" : "text/event-stream";
}

// Everything a stream told its consumer, in order.
class StreamRecorder : public QObject
{
public:
    explicit StreamRecorder(AIStream* stream)
    {
        connect(stream, &AIStream::elementReceived, this, [this](const StreamElement& element) {
            ++elements;
            if (const auto answer = element.answerText())
                text += *answer;
            if (onElement)
                onElement();
        });
        connect(stream, &AIStream::finished, this, [this](const std::optional<ServiceError>& e) {
            ++finishedCount;
            error = e;
        });
    }

    bool waitFinished(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([this] { return finishedCount > 0; }, timeoutMs);
    }
    QString errorText() const { return error ? error->errorDescription() : QString(); }

    int elements = 0;
    QString text;
    int finishedCount = 0;
    std::optional<ServiceError> error;
    std::function<void()> onElement;
};

// The transcript's first count events (SSE) or objects (Ollama), and half of the next one.
QByteArray partialTranscript(const QByteArray& bytes, AIProvider provider, int count)
{
    const QByteArray separator = provider == AIProvider::ollama ? "\n"
        : provider == AIProvider::gemini                        ? "\r\n\r\n"
                                                                : "\n\n";
    qsizetype at = 0;
    for (int i = 0; i < count; ++i)
        at = bytes.indexOf(separator, at) + separator.size();
    const qsizetype next = bytes.indexOf(separator, at);
    return bytes.left(at + (next - at) / 2);
}

QString transcriptFor(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("openai-stream.txt");
    case AIProvider::anthropic:
        return QStringLiteral("anthropic-stream.txt");
    case AIProvider::gemini:
        return QStringLiteral("gemini-stream.txt");
    case AIProvider::ollama:
        break;
    }
    return QStringLiteral("ollama-stream.ndjson");
}

} // namespace

class AIVendorServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void requestsOnTheWire_data();
    void requestsOnTheWire();
    void replies_data();
    void replies();
    void resetMidStream_data();
    void resetMidStream();
    void refusedConnection_data();
    void refusedConnection();
    void addressesThatAreNotHttp_data();
    void addressesThatAreNotHttp();
    void redirectsAreFailures_data();
    void redirectsAreFailures();
    void keysThatWouldBreakTheHead_data();
    void keysThatWouldBreakTheHead();
    void serverPasswordStaysOutOfErrors();
    void stalledServer_data();
    void stalledServer();
    void zeroTimeoutMeansNoLimit();
    void defaultIdleLimits();
    void replyHeadKeepsTheRequestAlive();
    void errorRepliesEndWithoutWarnings_data();
    void errorRepliesEndWithoutWarnings();
    void errorRepliesThatStallAreClosed_data();
    void errorRepliesThatStallAreClosed();
    void cancelEndsStreamAndAbortsTransfer_data();
    void cancelEndsStreamAndAbortsTransfer();
    void destroyingTheStreamInsideItsSignal();
    void failuresBeforeAnyRequest_data();
    void failuresBeforeAnyRequest();
    void keyIsReadWhileTheCallerGoesOn();
    void completions_data();
    void completions();
    void cancelledCompletionGivesEmptyText_data();
    void cancelledCompletionGivesEmptyText();
    void apiKeysNeverReachTheLog();

private:
    AIVendorService::StreamResult stream(AIProvider provider, const QString& model, const Messages& messages);
    std::unique_ptr<AICompletion> complete(AIProvider provider, const QString& model, const Messages& messages);
    std::unique_ptr<AIStream> started(AIProvider provider, const QString& model = QStringLiteral("m"));
    void pointProvidersAt(quint16 port);
    bool sentinelRequest(AIProvider provider);

    std::shared_ptr<MemoryKeychain> m_keychain;
    std::shared_ptr<MemoryUserDefaults> m_userDefaults;
    std::unique_ptr<FixtureHttpServer> m_server;
    std::unique_ptr<AIVendorService> m_service;
};

void AIVendorServiceTest::initTestCase()
{
    m_keychain = std::make_shared<MemoryKeychain>();
    m_userDefaults = std::make_shared<MemoryUserDefaults>();
    PlatformServices services;
    services.keychain = m_keychain;
    services.userDefaults = m_userDefaults;
    Platform::install(services);
}

void AIVendorServiceTest::init()
{
    m_server = std::make_unique<FixtureHttpServer>();
    QVERIFY(m_server->listen());
    pointProvidersAt(m_server->port());
    m_keychain->store(QStringLiteral("openAIAPIKey"), openAIKey);
    m_keychain->store(QStringLiteral("anthropicAPIKey"), anthropicKey);
    m_keychain->store(QStringLiteral("geminiAPIKey"), geminiKey);
    m_service = std::make_unique<AIVendorService>();
}

void AIVendorServiceTest::cleanup()
{
    m_service.reset();
    m_server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AIVendorServiceTest::pointProvidersAt(quint16 port)
{
    const QByteArray root = "http://127.0.0.1:" + QByteArray::number(port);
    qputenv("OPENAI_BASE_URL", root + "/v1");
    qputenv("ANTHROPIC_BASE_URL", root);
    qputenv("GEMINI_BASE_URL", root + "/");
    m_userDefaults->setString(QStringLiteral("ollamaServerURL"), QString::fromLatin1(root));
}

// A barrier: a request through the service, answered after every request the service sent before it.
bool AIVendorServiceTest::sentinelRequest(AIProvider provider)
{
    if (!Barrier::serviceHandedOverItsRequests())
        return false;
    const int before = m_server->requests().size();
    m_server->enqueue(Reply::stream(contentType(provider), {fixture(transcriptFor(provider))}));
    const auto sentinel = started(provider);
    StreamRecorder recorder(sentinel.get());
    return recorder.waitFinished() && !recorder.error && m_server->requests().size() > before;
}

AIVendorService::StreamResult
AIVendorServiceTest::stream(AIProvider provider, const QString& model, const Messages& messages)
{
    switch (provider) {
    case AIProvider::openAI:
        return m_service->openAIStream(model, messages);
    case AIProvider::anthropic:
        return m_service->anthropicStream(model, messages);
    case AIProvider::gemini:
        return m_service->geminiStream(model, messages);
    case AIProvider::ollama:
        break;
    }
    return m_service->ollamaStream(model, messages);
}

std::unique_ptr<AICompletion>
AIVendorServiceTest::complete(AIProvider provider, const QString& model, const Messages& messages)
{
    switch (provider) {
    case AIProvider::openAI:
        return m_service->openAIComplete(model, messages);
    case AIProvider::anthropic:
        return m_service->anthropicComplete(model, messages);
    case AIProvider::gemini:
        return m_service->geminiComplete(model, messages);
    case AIProvider::ollama:
        break;
    }
    return m_service->ollamaComplete(model, messages);
}

std::unique_ptr<AIStream> AIVendorServiceTest::started(AIProvider provider, const QString& model)
{
    auto result = stream(provider, model, {systemMessage(QStringLiteral("S")), userMessage(QStringLiteral("U"))});
    if (auto* error = std::get_if<ServiceError>(&result))
        qFatal("stream refused: %s", qPrintable(error->errorDescription()));
    return std::move(std::get<std::unique_ptr<AIStream>>(result));
}

void AIVendorServiceTest::requestsOnTheWire_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArrayList>("absentHeaders");
    QTest::addColumn<QJsonObject>("body");

    const Headers jsonType{{"Content-Type", "application/json"}};
    const QByteArrayList otherKeys{"x-api-key", "x-goog-api-key", "OpenAI-Organization"};

    QTest::newRow("openai") << AIProvider::openAI << "gpt-4o"
                            << Messages{systemMessage("S"), userMessage("U é"), assistantMessage("A")}
                            << QByteArray("POST /v1/chat/completions HTTP/1.1")
                            << Headers{{"Content-Type", "application/json"},
                                       {"Authorization", "Bearer " + openAIKey.toUtf8()}}
                            << otherKeys
                            << json(R"({"messages":[{"role":"system","content":"S"},{"role":"user","content":"U é"},)"
                                    R"({"role":"assistant","content":"A"}],"model":"gpt-4o","stream":true})");
    QTest::newRow("openai, model in capitals")
        << AIProvider::openAI << "GPT-4O" << Messages{userMessage("U")}
        << QByteArray("POST /v1/chat/completions HTTP/1.1") << jsonType << otherKeys
        << json(R"({"messages":[{"role":"user","content":"U"}],)"
                R"("model":"gpt-3.5-turbo","stream":true})");
    QTest::newRow("openai, unlisted model") << AIProvider::openAI << "" << Messages{userMessage("U")}
                                            << QByteArray("POST /v1/chat/completions HTTP/1.1") << jsonType << otherKeys
                                            << json(R"({"messages":[{"role":"user","content":"U"}],)"
                                                    R"("model":"gpt-3.5-turbo","stream":true})");
    QTest::newRow("anthropic, two system messages")
        << AIProvider::anthropic << "claude-3-opus-20240229"
        << Messages{systemMessage("first"),
                    userMessage("U1"),
                    systemMessage("second"),
                    assistantMessage("A"),
                    userMessage("U2")}
        << QByteArray("POST /v1/messages HTTP/1.1")
        << Headers{{"Content-Type", "application/json"},
                   {"x-api-key", anthropicKey.toUtf8()},
                   {"anthropic-version", "2023-06-01"},
                   {"anthropic-beta", "tools-2024-04-04"}}
        << QByteArrayList{"Authorization", "x-goog-api-key"}
        << json(R"({"model":"claude-3-opus-20240229","messages":[{"role":"user","content":"U1"},)"
                R"({"role":"assistant","content":"A"},{"role":"user","content":"U2"}],)"
                R"("max_tokens":1024,"system":"second","stream":true})");
    QTest::newRow("anthropic, no system message, unlisted model")
        << AIProvider::anthropic << "claude-9" << Messages{userMessage("U")} << QByteArray("POST /v1/messages HTTP/1.1")
        << Headers{{"anthropic-beta", "tools-2024-04-04"}} << QByteArrayList{"Authorization"}
        << json(R"({"model":"claude-2.0","messages":[{"role":"user","content":"U"}],)"
                R"("max_tokens":1024,"system":"","stream":true})");
    QTest::newRow("gemini, short model name")
        << AIProvider::gemini << "gemini-1.5-flash"
        << Messages{systemMessage("S"), userMessage("A"), userMessage("B"), assistantMessage("C")}
        << QByteArray("POST /v1beta/models/gemini-1.5-flash:streamGenerateContent?alt=sse HTTP/1.1")
        << Headers{{"Content-Type", "application/json"}, {"x-goog-api-key", geminiKey.toUtf8()}}
        << QByteArrayList{"Authorization", "x-api-key"}
        << json(R"({"model":"models/gemini-1.5-flash","contents":[{"role":"user","parts":[{"text":"A"}]}],)"
                R"("system_instruction":{"role":"system","parts":[{"text":"S"}]}})");
    QTest::newRow("gemini, prefixed model, no system message")
        << AIProvider::gemini << "models/gemini-pro" << Messages{assistantMessage("C"), userMessage("A")}
        << QByteArray("POST /v1beta/models/gemini-pro:streamGenerateContent?alt=sse HTTP/1.1") << jsonType
        << QByteArrayList{}
        << json(R"({"model":"models/gemini-pro","contents":[{"role":"user","parts":[{"text":"A"}]}],)"
                R"("system_instruction":{"role":"system","parts":[{"text":"You are helpful assistant"}]}})");
    QTest::newRow("gemini, model name cannot reach the query")
        << AIProvider::gemini << "x?key=1#f" << Messages{userMessage("A")}
        << QByteArray("POST /v1beta/models/x%3Fkey%3D1%23f:streamGenerateContent?alt=sse HTTP/1.1") << jsonType
        << QByteArrayList{}
        << json(R"({"model":"models/x?key=1#f","contents":[{"role":"user","parts":[{"text":"A"}]}],)"
                R"("system_instruction":{"role":"system","parts":[{"text":"You are helpful assistant"}]}})");
    QTest::newRow("ollama") << AIProvider::ollama << "llama3:8b"
                            << Messages{systemMessage("S"), userMessage("U"), assistantMessage("A")}
                            << QByteArray("POST /api/chat HTTP/1.1") << jsonType
                            << QByteArrayList{"Authorization", "x-api-key", "x-goog-api-key"}
                            << json(R"({"stream":true,"model":"llama3:8b","messages":[)"
                                    R"({"role":"system","content":"S","images":[]},)"
                                    R"({"role":"user","content":"U","images":[]},)"
                                    R"({"role":"assistant","content":"A","images":[]}]})");
}

void AIVendorServiceTest::requestsOnTheWire()
{
    QFETCH(AIProvider, provider);
    QFETCH(QString, model);
    QFETCH(Messages, messages);
    QFETCH(QByteArray, requestLine);
    QFETCH(Headers, headers);
    QFETCH(QByteArrayList, absentHeaders);
    QFETCH(QJsonObject, body);

    m_server->enqueue(Reply::stream(contentType(provider), {}));
    auto result = stream(provider, model, messages);
    QVERIFY(std::holds_alternative<std::unique_ptr<AIStream>>(result));
    StreamRecorder recorder(std::get<std::unique_ptr<AIStream>>(result).get());
    QVERIFY(m_server->requests().isEmpty()); // nothing goes out from inside the call

    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.finishedCount, 1);
    QCOMPARE(recorder.errorText(), QString());
    QCOMPARE(m_server->requests().size(), 1);
    const FixtureHttpServer::Request& request = m_server->requests().first();
    QCOMPARE(request.requestLine(), requestLine);
    for (const auto& [name, value] : headers)
        QCOMPARE(request.header(name), value);
    for (const QByteArray& name : absentHeaders)
        QVERIFY2(!request.hasHeader(name), name.constData());
    QCOMPARE(request.json(), body);
    // The Gemini client names itself; the others send no such header.
    QCOMPARE(!request.header("x-goog-api-client").isEmpty(), provider == AIProvider::gemini);
    for (const QString& key : {openAIKey, anthropicKey, geminiKey}) {
        QVERIFY(!request.target.contains(key.toUtf8()));
        QVERIFY(!request.body.contains(key.toUtf8()));
    }
}

void AIVendorServiceTest::replies_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    const QString openAIText = QStringLiteral(
        "Grüße aus Köln! The log says data: {\"ok\":true}\ndata: [DONE] is not the end — 5 € 🙂");
    const QString anthropicText = QStringLiteral("Hello — naïve café ✓, data: kept 日本語");
    const QString geminiText = QStringLiteral("Bonjour à tous, data: okça va ? 👋");
    const QString ollamaText = QStringLiteral("The brace } stays \"quoted {text}\" \\ backslash ü");
    const auto streamed = [](AIProvider provider, const QString& name, int size) {
        return Reply::stream(contentType(provider), FixtureHttpServer::cutEvery(fixture(name), size), 1);
    };
    const auto body = [](int status, const QString& name) {
        return Reply::body(status, "application/json", fixture(name));
    };

    for (const int size : {7, 64, 100000}) {
        const QByteArray cut = " cut every " + QByteArray::number(size);
        QTest::newRow(QByteArray("openai" + cut).constData())
            << AIProvider::openAI << streamed(AIProvider::openAI, "openai-stream.txt", size) << openAIText << "";
        QTest::newRow(QByteArray("anthropic" + cut).constData())
            << AIProvider::anthropic << streamed(AIProvider::anthropic, "anthropic-stream.txt", size) << anthropicText
            << "";
        QTest::newRow(QByteArray("gemini" + cut).constData())
            << AIProvider::gemini << streamed(AIProvider::gemini, "gemini-stream.txt", size) << geminiText << "";
        QTest::newRow(QByteArray("ollama" + cut).constData())
            << AIProvider::ollama << streamed(AIProvider::ollama, "ollama-stream.ndjson", size) << ollamaText << "";
    }
    QTest::newRow("openai 401") << AIProvider::openAI << body(401, "openai-error-401.json") << ""
                                << "Invalid API Key";
    QTest::newRow("openai 429") << AIProvider::openAI << body(429, "openai-error-429.json") << ""
                                << "Insufficient Quota";
    QTest::newRow("openai 500") << AIProvider::openAI << body(500, "openai-error-500.json") << ""
                                << "An OpenAI error occurred";
    QTest::newRow("openai 502 without error object")
        << AIProvider::openAI << Reply::body(502, "text/html", "<html>Bad gateway</html>") << ""
        << "Unreachable";
    QTest::newRow("anthropic 401") << AIProvider::anthropic << body(401, "anthropic-error-401.json") << ""
                                   << "Invalid API Key";
    QTest::newRow("anthropic 429") << AIProvider::anthropic << body(429, "anthropic-error-429.json") << ""
                                   << "An Anthropic error occurred";
    QTest::newRow("anthropic 500") << AIProvider::anthropic << body(500, "anthropic-error-500.json") << ""
                                   << "An Anthropic error occurred";
    QTest::newRow("anthropic 529") << AIProvider::anthropic << body(529, "anthropic-error-529.json") << ""
                                   << "An Anthropic error occurred";
    QTest::newRow("anthropic error event mid-stream")
        << AIProvider::anthropic
        << Reply::stream(
               "text/event-stream",
               {"event: message_start\ndata: "
                R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","content":[],)"
                R"("model":"claude-3-haiku-20240307","stop_reason":null,"stop_sequence":null,)"
                R"("usage":{"input_tokens":9,"output_tokens":1}}})"
                "\n\nevent: content_block_delta\ndata: "
                R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}})"
                "\n\n",
                "event: error\ndata: "
                R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"
                "\n\n"})
        << "Hel"
        << "An Anthropic error occurred";
    QTest::newRow("gemini overloaded mid-stream")
        << AIProvider::gemini
        << Reply::stream(
               "text/event-stream",
               {R"(data: {"candidates": [{"content": {"parts": [{"text": "Bonjour"}], "role": "model"}, "index": 0}]})"
                "\r\n\r\n",
                R"(data: {"error": {"code": 503, "message": "The model is overloaded.", "status": "UNAVAILABLE"}})"
                "\r\n\r\n"})
        << "Bonjour"
        << "An internal error occurred";
    QTest::newRow("gemini 400 invalid key") << AIProvider::gemini << body(400, "gemini-error-400-key.json") << ""
                                            << "Invalid API Key";
    QTest::newRow("gemini 400 location") << AIProvider::gemini << body(400, "gemini-error-400-location.json") << ""
                                         << "A Gemini error occurred";
    QTest::newRow("gemini 429") << AIProvider::gemini << body(429, "gemini-error-429.json") << ""
                                << "An internal error occurred";
    QTest::newRow("gemini 500") << AIProvider::gemini << body(500, "gemini-error-500.json") << ""
                                << "An internal error occurred";
    QTest::newRow("gemini blocked prompt")
        << AIProvider::gemini << streamed(AIProvider::gemini, "gemini-blocked.txt", 50) << ""
        << "A Gemini error occurred";
    // The response that runs out of tokens carries the answer's last words: they arrive, then the error.
    QTest::newRow("gemini MAX_TOKENS") << AIProvider::gemini
                                       << streamed(AIProvider::gemini, "gemini-max-tokens.txt", 64)
                                       << "Le carnet de voyage au 日本 fin."
                                       << "A Gemini error occurred";
    QTest::newRow("ollama 404 unknown model") << AIProvider::ollama << body(404, "ollama-error-404.json") << ""
                                              << "Unreachable";
    QTest::newRow("ollama 502 with empty body") << AIProvider::ollama << Reply::body(502, "text/plain", "") << ""
                                                << "Unreachable";
    QTest::newRow("openai invalid UTF-8")
        << AIProvider::openAI
        << Reply::stream(
               "text/event-stream",
               {R"(data: {"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"ok"}}]})"
                "\n\n",
                "data: {\"id\":\"\xC3\x28\"}\n\n"})
        << "ok"
        << "Unreachable";
}

void AIVendorServiceTest::replies()
{
    QFETCH(AIProvider, provider);
    QFETCH(Reply, reply);
    QFETCH(QString, text);
    QFETCH(QString, error);

    m_server->enqueue(reply);
    const auto stream = started(provider, QStringLiteral("gemini-1.5-flash"));
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.text, text);
    QCOMPARE(recorder.errorText(), error);
    QCOMPARE(recorder.finishedCount, 1);
    if (recorder.error) {
        QCOMPARE(recorder.error->kind(), ServiceError::Case::vendorError);
        QCOMPARE(int(recorder.error->vendor()->provider),
                 int(provider == AIProvider::openAI          ? ServiceError::VendorError::Case::openAI
                         : provider == AIProvider::anthropic ? ServiceError::VendorError::Case::anthropic
                         : provider == AIProvider::gemini    ? ServiceError::VendorError::Case::gemini
                                                             : ServiceError::VendorError::Case::ollama));
    }
}

void AIVendorServiceTest::resetMidStream_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<int>("events");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("openai") << AIProvider::openAI << 3 << "Grüße aus Köln"
                            << "Unreachable";
    QTest::newRow("anthropic") << AIProvider::anthropic << 5 << "Hello — naïve café ✓, data: kept"
                               << "Unreachable";
    QTest::newRow("gemini") << AIProvider::gemini << 2 << "Bonjour à tous, data: ok"
                            << "An internal error occurred";
    QTest::newRow("ollama") << AIProvider::ollama << 2 << "The brace } stays"
                            << "Unreachable";
}

// The answer that arrived before the connection broke is delivered, then the error.
void AIVendorServiceTest::resetMidStream()
{
    QFETCH(AIProvider, provider);
    QFETCH(int, events);
    QFETCH(QString, text);
    QFETCH(QString, error);

    Reply reply = Reply::stream(
        contentType(provider),
        FixtureHttpServer::cutEvery(partialTranscript(fixture(transcriptFor(provider)), provider, events), 40),
        1);
    reply.ending = FixtureHttpServer::Ending::reset;
    reply.endDelayMs = 100;
    m_server->enqueue(reply);
    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.text, text);
    QCOMPARE(recorder.errorText(), error);
}

void AIVendorServiceTest::refusedConnection_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QString>("error");
    QTest::newRow("openai") << AIProvider::openAI << "Unreachable";
    QTest::newRow("anthropic") << AIProvider::anthropic << "Unreachable";
    QTest::newRow("gemini") << AIProvider::gemini << "An internal error occurred";
    // An Ollama server that is down is a failure, not an empty answer.
    QTest::newRow("ollama") << AIProvider::ollama << "Unreachable";
}

void AIVendorServiceTest::refusedConnection()
{
    QFETCH(AIProvider, provider);
    QFETCH(QString, error);
    pointProvidersAt(FixtureHttpServer::closedPort());
    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.elements, 0);
    QCOMPARE(recorder.errorText(), error);

    // The completion over the same failure fails too, instead of passing off an empty suggestion.
    const auto completion = complete(provider, QStringLiteral("m"), {userMessage(QStringLiteral("U"))});
    QSignalSpy completed(completion.get(), &AICompletion::completed);
    QSignalSpy failed(completion.get(), &AICompletion::failed);
    QVERIFY(failed.wait());
    QCOMPARE(failed.first().first().value<ServiceError>().errorDescription(), error);
    QCOMPARE(completed.count(), 0);
}

void AIVendorServiceTest::addressesThatAreNotHttp_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("error");
    QTest::newRow("openai ftp") << AIProvider::openAI << QByteArray("ftp://127.0.0.1/v1") << "Unreachable";
    QTest::newRow("anthropic file") << AIProvider::anthropic << QByteArray("file://127.0.0.1/") << "Unreachable";
    // Every failure of the Gemini exchange is one of its own kinds.
    QTest::newRow("gemini ftp") << AIProvider::gemini << QByteArray("ftp://127.0.0.1/") << "An internal error occurred";
    // Parses as the scheme "localhost": a common slip in the server address setting.
    QTest::newRow("ollama without scheme") << AIProvider::ollama << QByteArray("localhost:11434") << "Unreachable";
}

void AIVendorServiceTest::addressesThatAreNotHttp()
{
    QFETCH(AIProvider, provider);
    QFETCH(QByteArray, address);
    QFETCH(QString, error);
    qputenv("OPENAI_BASE_URL", address);
    qputenv("ANTHROPIC_BASE_URL", address);
    qputenv("GEMINI_BASE_URL", address);
    m_userDefaults->setString(QStringLiteral("ollamaServerURL"), QString::fromLatin1(address));
    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.elements, 0);
    QCOMPARE(recorder.errorText(), error);
}

void AIVendorServiceTest::redirectsAreFailures_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("openai 301") << AIProvider::openAI << 301 << "Unreachable";
    QTest::newRow("openai 307") << AIProvider::openAI << 307 << "Unreachable";
    QTest::newRow("anthropic 308") << AIProvider::anthropic << 308 << "An Anthropic error occurred";
    QTest::newRow("gemini 302") << AIProvider::gemini << 302 << "An internal error occurred";
    QTest::newRow("ollama 301") << AIProvider::ollama << 301 << "Unreachable";
    QTest::newRow("ollama 308, no body") << AIProvider::ollama << 308 << "Unreachable";
}

// A redirect is never followed (it would carry the key to the host it names), and it is no answer either:
// ending normally would show an empty answer as if the provider had sent one.
void AIVendorServiceTest::redirectsAreFailures()
{
    QFETCH(AIProvider, provider);
    QFETCH(int, status);
    QFETCH(QString, error);
    FixtureHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    Reply reply = Reply::body(
        status, "text/html", QTest::currentDataTag() == QByteArray("ollama 308, no body") ? "" : "<a>moved</a>");
    reply.headers.append({"Location", elsewhere.url(QStringLiteral("/api/chat")).toEncoded()});
    m_server->enqueue(reply);

    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.elements, 0);
    QCOMPARE(recorder.errorText(), error);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(elsewhere.requests().size(), 0);
}

void AIVendorServiceTest::keysThatWouldBreakTheHead_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QString>("keychainItem");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // empty: the request goes out with the key unchanged

    QTest::newRow("openai, pasted with a line break") << AIProvider::openAI << "openAIAPIKey"
                                                      << "sk-pasted-9d8c7b\n"
                                                      << "Unreachable";
    QTest::newRow("openai, a header smuggled in") << AIProvider::openAI << "openAIAPIKey"
                                                  << "sk-x\r\nX-Smuggled: 1"
                                                  << "Unreachable";
    QTest::newRow("anthropic, carriage return") << AIProvider::anthropic << "anthropicAPIKey"
                                                << "sk-ant-x\rX-Smuggled: 1"
                                                << "Unreachable";
    QTest::newRow("gemini, NUL") << AIProvider::gemini << "geminiAPIKey" << QStringLiteral("AIza%1x").arg(QChar(0))
                                 << "An internal error occurred";
    QTest::newRow("gemini, line feed") << AIProvider::gemini << "geminiAPIKey"
                                       << "AIza\n"
                                       << "An internal error occurred";
    QTest::newRow("openai, spaces only are a key") << AIProvider::openAI << "openAIAPIKey"
                                                   << "   "
                                                   << "";
    QTest::newRow("anthropic, inner space is sent") << AIProvider::anthropic << "anthropicAPIKey"
                                                    << "sk ant"
                                                    << "";
}

// A line break in a key would end the header early and let the key write headers of its own: such a
// request is not sent. Any other key, spaces included, goes out unchanged.
void AIVendorServiceTest::keysThatWouldBreakTheHead()
{
    QFETCH(AIProvider, provider);
    QFETCH(QString, keychainItem);
    QFETCH(QString, key);
    QFETCH(QString, error);
    m_keychain->store(keychainItem, key);
    if (error.isEmpty())
        m_server->enqueue(Reply::stream(contentType(provider), {}));

    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.errorText(), error);
    if (!error.isEmpty()) {
        QCOMPARE(m_server->requests().size(), 0);
        QVERIFY(!describe(recorder.error->vendor()->error).contains(key));
        return;
    }
    QCOMPARE(m_server->requests().size(), 1);
    const FixtureHttpServer::Request& request = m_server->requests().first();
    if (provider == AIProvider::openAI)
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer " + key.toUtf8()).trimmed());
    else
        QCOMPARE(request.header("x-api-key"), key.toUtf8());
}

// The Ollama address may carry a user and password for a proxy in front of the server; the transport's
// own error texts quote the address, but never with them.
void AIVendorServiceTest::serverPasswordStaysOutOfErrors()
{
    const QString password = QStringLiteral("pr0xy-s3cret-word");
    for (const int status : {404, 502}) {
        m_server->enqueue(Reply::body(status, "text/plain", ""));
        m_userDefaults->setString(QStringLiteral("ollamaServerURL"),
                                  QStringLiteral("http://ollama:%1@127.0.0.1:%2").arg(password).arg(m_server->port()));
        const auto stream = started(AIProvider::ollama);
        StreamRecorder recorder(stream.get());
        QVERIFY(recorder.waitFinished());
        QVERIFY(recorder.error);
        const QString text = describe(recorder.error->vendor()->error);
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1")), qPrintable(text)); // the address is still named
        QVERIFY2(!text.contains(password), qPrintable(text));
    }
}

void AIVendorServiceTest::stalledServer_data()
{
    refusedConnection_data();
}

void AIVendorServiceTest::stalledServer()
{
    QFETCH(AIProvider, provider);
    QFETCH(QString, error);
    // Long enough for the first piece to arrive on a loaded machine under the sanitizers (300 ms was not).
    constexpr std::chrono::milliseconds limit{2000};
    m_service->setTimeouts({limit, limit, limit, limit});
    Reply reply =
        Reply::stream(contentType(provider), {partialTranscript(fixture(transcriptFor(provider)), provider, 1)});
    reply.ending = FixtureHttpServer::Ending::stall;
    m_server->enqueue(reply);

    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(recorder.waitFinished());
    // Not before the limit, less the 5% a coarse timer may fire early.
    QVERIFY(elapsed.elapsed() >= limit.count() * 19 / 20);
    QCOMPARE(recorder.elements, 1);
    QCOMPARE(recorder.errorText(), error);
    QVERIFY(m_server->waitForClientAbort());
}

void AIVendorServiceTest::zeroTimeoutMeansNoLimit()
{
    m_service->setTimeouts({{}, {}, {}, {}});
    m_server->enqueue(
        Reply::stream("text/event-stream", FixtureHttpServer::cutEvery(fixture("openai-stream.txt"), 400), 30));
    const auto stream = started(AIProvider::openAI);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.errorText(), QString());
    QCOMPARE(recorder.text,
             QStringLiteral(
                 "Grüße aus Köln! The log says data: {\"ok\":true}\ndata: [DONE] is not the end — 5 € 🙂"));
}

// What the providers' clients wait for: a minute, five for Gemini's long generations.
void AIVendorServiceTest::defaultIdleLimits()
{
    using std::chrono::seconds;
    const AIVendorService::Timeouts limits = AIVendorService().timeouts();
    QCOMPARE(limits.openAI, seconds(60));
    QCOMPARE(limits.anthropic, seconds(60));
    QCOMPARE(limits.gemini, seconds(300));
    QCOMPARE(limits.ollama, seconds(60));
}

// The limit is on silence, and the reply head breaks it: neither gap reaches the limit, their sum does.
void AIVendorServiceTest::replyHeadKeepsTheRequestAlive()
{
    constexpr std::chrono::milliseconds limit{800};
    m_service->setTimeouts({limit, limit, limit, limit});
    Reply reply = Reply::stream("text/event-stream", {fixture("openai-stream.txt")}, 500);
    reply.headDelayMs = 500;
    m_server->enqueue(reply);
    const auto stream = started(AIProvider::openAI);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.errorText(), QString());
    QCOMPARE(recorder.elements, 8);
}

void AIVendorServiceTest::cancelEndsStreamAndAbortsTransfer_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::newRow("openai") << AIProvider::openAI;
    QTest::newRow("anthropic") << AIProvider::anthropic;
    QTest::newRow("gemini") << AIProvider::gemini;
    QTest::newRow("ollama") << AIProvider::ollama;
}

void AIVendorServiceTest::cancelEndsStreamAndAbortsTransfer()
{
    QFETCH(AIProvider, provider);
    const QByteArray transcript = fixture(transcriptFor(provider));
    const QByteArray first = partialTranscript(transcript, provider, 1);
    Reply reply = Reply::stream(contentType(provider), {first, transcript.mid(first.size())});
    reply.pieces[1].delayMs = 5000;
    m_server->enqueue(reply);

    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    int finishedDuringCancel = -1;
    recorder.onElement = [&] {
        stream->cancel();
        finishedDuringCancel = recorder.finishedCount;
    };
    QVERIFY(recorder.waitFinished());
    QCOMPARE(finishedDuringCancel, 0); // finished comes from the event loop, not from inside cancel()
    QCOMPARE(recorder.elements, 1);
    QCOMPARE(recorder.errorText(), QString());
    QVERIFY(stream->isFinished());
    QVERIFY(m_server->waitForClientAbort(2000));
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(recorder.finishedCount, 1);
    QCOMPARE(recorder.elements, 1);
}

void AIVendorServiceTest::destroyingTheStreamInsideItsSignal()
{
    m_server->enqueue(Reply::stream("text/event-stream", {fixture(QStringLiteral("openai-stream.txt"))}));
    auto stream = started(AIProvider::openAI);
    int elements = 0;
    connect(stream.get(), &AIStream::elementReceived, this, [&] {
        ++elements;
        stream.reset(); // the whole transcript came in one piece: the rest must not be delivered
    });
    QVERIFY(QTest::qWaitFor([&] { return !stream; }));
    QVERIFY(m_server->waitForRequests(1));
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(elements, 1);
}

void AIVendorServiceTest::failuresBeforeAnyRequest_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QString>("keychainItem"); // emptied
    QTest::addColumn<QString>("serverURL");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("atOnce"); // raised by the call; otherwise the stream ends with it (the key is read first)

    const Messages one{userMessage("U")};
    QTest::newRow("openai without key") << AIProvider::openAI << "openAIAPIKey"
                                        << "" << one << "Missing API Key" << false;
    QTest::newRow("anthropic without key") << AIProvider::anthropic << "anthropicAPIKey"
                                           << "" << one << "Missing API Key" << false;
    QTest::newRow("gemini without key") << AIProvider::gemini << "geminiAPIKey"
                                        << "" << Messages{} << "Missing API Key" << false;
    QTest::newRow("gemini, only a system message")
        << AIProvider::gemini << ""
        << "" << Messages{systemMessage("S")} << "Message not available" << false;
    QTest::newRow("gemini, no message") << AIProvider::gemini << ""
                                        << "" << Messages{} << "Message not available" << false;
    QTest::newRow("ollama, empty address") << AIProvider::ollama << ""
                                           << "<empty>" << one << "Missing Server URL" << true;
    QTest::newRow("ollama, address that is no URL") << AIProvider::ollama << ""
                                                    << "http://local host:11434" << one << "Missing Server URL" << true;
}

void AIVendorServiceTest::failuresBeforeAnyRequest()
{
    QFETCH(AIProvider, provider);
    QFETCH(QString, keychainItem);
    QFETCH(QString, serverURL);
    QFETCH(Messages, messages);
    QFETCH(QString, error);
    QFETCH(bool, atOnce);
    if (!keychainItem.isEmpty())
        m_keychain->remove(keychainItem);
    if (!serverURL.isEmpty())
        m_userDefaults->setString(QStringLiteral("ollamaServerURL"),
                                  serverURL == QStringLiteral("<empty>") ? QString() : serverURL);

    auto result = stream(provider, QStringLiteral("m"), messages);
    QCOMPARE(std::holds_alternative<ServiceError>(result), atOnce);
    if (atOnce) {
        QCOMPARE(std::get<ServiceError>(result).errorDescription(), error);
    } else {
        StreamRecorder recorder(std::get<std::unique_ptr<AIStream>>(result).get());
        QCOMPARE(recorder.finishedCount, 0); // from the event loop, not from inside the call
        QVERIFY(recorder.waitFinished());
        QCOMPARE(recorder.errorText(), error);
        QCOMPARE(recorder.elements, 0);
    }

    const auto completion = complete(provider, QStringLiteral("m"), messages);
    QSignalSpy failed(completion.get(), &AICompletion::failed);
    QSignalSpy completed(completion.get(), &AICompletion::completed);
    QCOMPARE(failed.count(), 0); // reported from the event loop, not from inside the call
    QVERIFY(failed.wait());
    QCOMPARE(failed.first().first().value<ServiceError>().errorDescription(), error);
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(completed.count(), 0);
    // A request of another provider's, through the same service, reaches the server behind any the
    // failed calls could have sent.
    QVERIFY(sentinelRequest(provider == AIProvider::openAI ? AIProvider::anthropic : AIProvider::openAI));
    QCOMPARE(m_server->requests().size(), 1);
}

void AIVendorServiceTest::keyIsReadWhileTheCallerGoesOn()
{
    // A keyring that keeps the read waiting holds neither the call nor this thread: the call returns,
    // and the request goes out once the key is there.
    m_server->enqueue(Reply::stream("text/event-stream", {fixture(QStringLiteral("openai-stream.txt"))}));
    m_keychain->holdReads();
    auto releaseAtExit = qScopeGuard([this] { m_keychain->releaseReads(); });
    const auto stream = started(AIProvider::openAI);
    StreamRecorder recorder(stream.get());
    QVERIFY(m_keychain->waitUntilReadsAreHeld(1));
    QCOMPARE(m_server->requests().size(), 0);
    m_keychain->releaseReads();
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.errorText(), QString());
    QVERIFY(recorder.elements > 0);
    QCOMPARE(m_server->requests().size(), 1);
}

void AIVendorServiceTest::completions_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("openai")
        << AIProvider::openAI
        << Reply::stream("text/event-stream", FixtureHttpServer::cutEvery(fixture("openai-stream.txt"), 64))
        << "Grüße aus Köln! The log says data: {\"ok\":true}\ndata: [DONE] is not the end — 5 € 🙂"
        << "";
    QTest::newRow("anthropic events without text")
        << AIProvider::anthropic
        << Reply::stream("text/event-stream", {"event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"}) << ""
        << "";
    QTest::newRow("gemini") << AIProvider::gemini << Reply::stream("text/event-stream", {fixture("gemini-stream.txt")})
                            << "Bonjour à tous, data: okça va ? 👋"
                            << "";
    QTest::newRow("ollama") << AIProvider::ollama
                            << Reply::stream("application/x-ndjson", {fixture("ollama-stream.ndjson")})
                            << "The brace } stays \"quoted {text}\" \\ backslash ü"
                            << "";
    QTest::newRow("anthropic 401") << AIProvider::anthropic
                                   << Reply::body(401, "application/json", fixture("anthropic-error-401.json")) << ""
                                   << "Invalid API Key";
    QTest::newRow("ollama 404") << AIProvider::ollama
                                << Reply::body(404, "application/json", fixture("ollama-error-404.json")) << ""
                                << "Unreachable";
}

void AIVendorServiceTest::completions()
{
    QFETCH(AIProvider, provider);
    QFETCH(Reply, reply);
    QFETCH(QString, text);
    QFETCH(QString, error);

    m_server->enqueue(reply);
    const auto completion = complete(provider, QStringLiteral("m"), {userMessage(QStringLiteral("U"))});
    QSignalSpy completed(completion.get(), &AICompletion::completed);
    QSignalSpy failed(completion.get(), &AICompletion::failed);
    QVERIFY(QTest::qWaitFor([&] { return completed.count() + failed.count() > 0; }, 10000));
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(completed.count() + failed.count(), 1);
    if (error.isEmpty()) {
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toString(), text);
    } else {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().value<ServiceError>().errorDescription(), error);
    }
}

void AIVendorServiceTest::cancelledCompletionGivesEmptyText_data()
{
    cancelEndsStreamAndAbortsTransfer_data();
}

// Cancelled while elements still arrive: the empty text, not the partial answer.
void AIVendorServiceTest::cancelledCompletionGivesEmptyText()
{
    QFETCH(AIProvider, provider);
    const QByteArray transcript = fixture(transcriptFor(provider));
    const QByteArray first = partialTranscript(transcript, provider, 2);
    Reply reply = Reply::stream(contentType(provider), {first, transcript.mid(first.size())});
    reply.pieces[1].delayMs = 5000;
    m_server->enqueue(reply);

    // What the service's completion is, with its stream in sight.
    auto stream = started(provider);
    QSignalSpy elements(stream.get(), &AIStream::elementReceived);
    const auto completion = std::make_unique<AICompletion>(std::move(stream));
    QSignalSpy completed(completion.get(), &AICompletion::completed);
    QVERIFY(elements.wait()); // cancelled mid-stream: the first elements have arrived
    completion->cancel();
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait());
    QCOMPARE(completed.first().first().toString(), QString());
    QVERIFY(m_server->waitForClientAbort(2000));
    QVERIFY(Barrier::drainEventLoop());
    QCOMPARE(completed.count(), 1);
}

namespace {

QStringList* capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (capturedLog)
        capturedLog->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

} // namespace

void AIVendorServiceTest::apiKeysNeverReachTheLog()
{
    QStringList log;
    capturedLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    const auto fail = [&](AIProvider provider, const Reply& reply) {
        m_server->enqueue(reply);
        const auto stream = started(provider);
        StreamRecorder recorder(stream.get());
        if (!recorder.waitFinished())
            return false;
        if (!recorder.error)
            return false;
        log.append(recorder.error->errorDescription());
        log.append(describe(recorder.error->vendor()->error));
        return true;
    };
    bool allFailed = true;
    allFailed &= fail(AIProvider::openAI, Reply::body(401, "application/json", fixture("openai-error-401.json")));
    allFailed &= fail(AIProvider::anthropic, Reply::body(401, "application/json", fixture("anthropic-error-401.json")));
    allFailed &= fail(AIProvider::gemini, Reply::body(400, "application/json", fixture("gemini-error-400-key.json")));
    pointProvidersAt(FixtureHttpServer::closedPort());
    for (const AIProvider provider : {AIProvider::openAI, AIProvider::anthropic, AIProvider::gemini}) {
        const auto stream = started(provider);
        StreamRecorder recorder(stream.get());
        allFailed &= recorder.waitFinished() && recorder.error.has_value();
        if (recorder.error)
            log.append(describe(recorder.error->vendor()->error));
    }

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    capturedLog = nullptr;

    QVERIFY(allFailed);
    QVERIFY(log.size() >= 9);
    const QString all = log.join(QLatin1Char('\n'));
    for (const QString& key : {openAIKey, anthropicKey, geminiKey})
        QVERIFY2(!all.contains(key), "an API key reached the log");
}

namespace {

QStringList* recordedWarnings = nullptr;
QtMessageHandler passedOnTo = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && recordedWarnings)
        recordedWarnings->append(message);
    if (passedOnTo)
        passedOnTo(type, context, message);
}

} // namespace

void AIVendorServiceTest::errorRepliesEndWithoutWarnings_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("error");

    QTest::newRow("ollama 404") << AIProvider::ollama
                                << Reply::body(404, "application/json", fixture("ollama-error-404.json"))
                                << "Unreachable";
    QTest::newRow("ollama 500") << AIProvider::ollama
                                << Reply::body(500,
                                               "application/json",
                                               R"({"error":"llama runner process has terminated: signal: killed"})")
                                << "Unreachable";
    QTest::newRow("openai 401") << AIProvider::openAI
                                << Reply::body(401, "application/json", fixture("openai-error-401.json"))
                                << "Invalid API Key";
    QTest::newRow("anthropic 500") << AIProvider::anthropic
                                   << Reply::body(500, "application/json", fixture("anthropic-error-500.json"))
                                   << "An Anthropic error occurred";
    QTest::newRow("gemini 400") << AIProvider::gemini
                                << Reply::body(400, "application/json", fixture("gemini-error-400-key.json"))
                                << "Invalid API Key";
}

// The exchange ends an error reply once: it never aborts a reply that Qt fails by itself, which makes Qt
// warn about a reply ended twice.
void AIVendorServiceTest::errorRepliesEndWithoutWarnings()
{
    QFETCH(AIProvider, provider);
    QFETCH(Reply, reply);
    QFETCH(QString, error);

    QStringList warnings;
    recordedWarnings = &warnings;
    passedOnTo = qInstallMessageHandler(recordWarning);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(passedOnTo);
        recordedWarnings = nullptr;
    });

    m_server->enqueue(reply);
    m_server->enqueue(Reply::stream(contentType(provider), {}));
    {
        const auto stream = started(provider);
        StreamRecorder recorder(stream.get());
        QVERIFY(recorder.waitFinished());
        QCOMPARE(recorder.errorText(), error);
    }
    // The sentinel: the network thread reports it after everything it had to say about the error reply.
    const auto sentinel = started(provider);
    StreamRecorder after(sentinel.get());
    QVERIFY(after.waitFinished());
    QCOMPARE(after.errorText(), QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(warnings, QStringList());
}

void AIVendorServiceTest::errorRepliesThatStallAreClosed_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QString>("error");

    // The body is rejected at once; the rest of it never comes.
    QTest::newRow("ollama, rejected body")
        << AIProvider::ollama << QByteArray(R"({"error":"out of memory"})") << "Unreachable";
    // The body is still incomplete when the idle limit ends the exchange.
    QTest::newRow("openai, incomplete body")
        << AIProvider::openAI << QByteArray(R"({"error": {"message": "The server had an error)") << "Unreachable";
}

// An error reply is not aborted (Qt fails it by itself), yet a body that stalls does not keep the
// connection open once the exchange has ended.
void AIVendorServiceTest::errorRepliesThatStallAreClosed()
{
    QFETCH(AIProvider, provider);
    QFETCH(QByteArray, piece);
    QFETCH(QString, error);
    // Long enough for the first piece to arrive on a loaded machine under the sanitizers (300 ms was not).
    constexpr std::chrono::milliseconds limit{2000};
    m_service->setTimeouts({limit, limit, limit, limit});
    Reply reply = Reply::stream("application/json", {piece});
    reply.status = 500;
    reply.ending = FixtureHttpServer::Ending::stall;
    m_server->enqueue(reply);

    const auto stream = started(provider);
    StreamRecorder recorder(stream.get());
    QVERIFY(recorder.waitFinished());
    QCOMPARE(recorder.errorText(), error);
    QVERIFY(m_server->waitForClientAbort());
}

QTEST_GUILESS_MAIN(AIVendorServiceTest)
#include "tst_AIVendorService.moc"
