#include "aiservice/AIVendorService.h"

#include "aiservice/providers/AnthropicStreamDecoder.h"
#include "aiservice/providers/GeminiStreamDecoder.h"
#include "aiservice/providers/OllamaStreamDecoder.h"
#include "aiservice/providers/OpenAIStreamDecoder.h"
#include "aiservice/providers/ProviderExchange.h"
#include "aiservice/providers/ProviderRequest.h"
#include "platform/BackgroundRead.h"
#include "settings/Default.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace {

using Message = ChatStreamRequest::Message;

QList<SettingsModelItem> items(std::initializer_list<const char*> names)
{
    QList<SettingsModelItem> list;
    for (const char* name : names)
        list.append(SettingsModelItem{QString::fromLatin1(name)});
    return list;
}

bool listed(const QList<SettingsModelItem>& models, const QString& name)
{
    return std::any_of(
        models.cbegin(), models.cend(), [&](const SettingsModelItem& item) { return item.name == name; });
}

QString readSetting(KeyPath<QString> keyPath)
{
    return Default<QString>(keyPath).wrappedValue();
}

// The key's read, to run where waiting is harmless; the wrapper is made here, on the calling thread.
std::function<QString()> keyReader(KeyPath<QString> keyPath)
{
    const Default<QString> setting(keyPath);
    return [setting] { return setting.wrappedValue(); };
}

} // namespace

AIVendorService::AIVendorService(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{ }

AIVendorService::~AIVendorService() = default;

const QList<SettingsModelItem>& AIVendorService::openAIModels()
{
    static const QList<SettingsModelItem> models =
        items({"gpt-3.5-turbo", "gpt-4", "gpt-4-turbo", "gpt-4o", "gpt-4o-mini"});
    return models;
}

const QList<SettingsModelItem>& AIVendorService::ollamaModels()
{
    static const QList<SettingsModelItem> models = items({"llama3", "mistral"});
    return models;
}

const QList<SettingsModelItem>& AIVendorService::anthropicModels()
{
    static const QList<SettingsModelItem> models = items({"claude-2.0",
                                                          "claude-2.1",
                                                          "claude-instant-1.2",
                                                          "claude-3-opus-20240229",
                                                          "claude-3-sonnet-20240229",
                                                          "claude-3-5-sonnet-20240620",
                                                          "claude-3-haiku-20240307"});
    return models;
}

const QList<SettingsModelItem>& AIVendorService::geminiModels()
{
    static const QList<SettingsModelItem> models =
        items({"gemini-1.5-flash", "models/gemini-1.5-pro-latest", "models/gemini-pro", "models/gemini-pro-vision"});
    return models;
}

QString AIVendorService::nextModel(const QString& current, AIProvider provider)
{
    const QList<SettingsModelItem>* models = nullptr;
    switch (provider) {
    case AIProvider::anthropic:
        models = &anthropicModels();
        break;
    case AIProvider::ollama:
        models = &ollamaModels();
        break;
    case AIProvider::openAI:
        models = &openAIModels();
        break;
    case AIProvider::gemini:
        models = &geminiModels();
        break;
    }
    for (qsizetype i = 0; i < models->size(); ++i) {
        if (models->at(i).name == current)
            return models->at((i + 1) % models->size()).name;
    }
    return models->first().name;
}

QString AIVendorService::anthropicModel(const QString& name)
{
    return listed(anthropicModels(), name) ? name : QStringLiteral("claude-2.0");
}

QString AIVendorService::openAIModel(const QString& model)
{
    return listed(openAIModels(), model) ? model : QStringLiteral("gpt-3.5-turbo");
}

std::unique_ptr<AIStream> AIVendorService::makeStream(AIProvider provider,
                                                      ProviderRequest request,
                                                      std::unique_ptr<ExchangeDecoder> decoder,
                                                      std::chrono::milliseconds timeout)
{
    // The service parents the exchange so a stream dropped without an event loop still gets it freed.
    auto* exchange = new ProviderExchange(m_network, std::move(request), std::move(decoder), timeout, this);
    return std::make_unique<AIStream>(provider, exchange);
}

std::unique_ptr<AIStream> AIVendorService::keyedStream(AIProvider provider,
                                                       std::function<QString()> readKey,
                                                       RequestForKey request,
                                                       std::unique_ptr<ExchangeDecoder> decoder,
                                                       std::chrono::milliseconds timeout)
{
    auto stream = std::make_unique<AIStream>(provider);
    AIStream* waiting = stream.get();
    auto decoderHolder = std::make_shared<std::unique_ptr<ExchangeDecoder>>(std::move(decoder));
    // Read for the stream: a stream dropped meanwhile hears nothing of the key.
    BackgroundRead::run<QString>(
        waiting,
        std::move(readKey),
        [this, service = QPointer<AIVendorService>(this), waiting, request, decoderHolder, timeout](QString key) {
            if (!service)
                return;
            if (key.isEmpty()) {
                waiting->failBeforeRequest(ServiceError::missingAPIKey());
                return;
            }
            auto made = request(key);
            if (auto* error = std::get_if<ServiceError>(&made)) {
                waiting->failBeforeRequest(*error);
                return;
            }
            waiting->attachExchange(new ProviderExchange(
                m_network, std::move(std::get<ProviderRequest>(made)), std::move(*decoderHolder), timeout, this));
        });
    return stream;
}

AIVendorService::StreamResult AIVendorService::openAIStream(const QString& model, const QList<Message>& messages)
{
    const QUrl baseURL = ProviderRequests::openAIBaseURL();
    const QString listedModel = openAIModel(model);
    return keyedStream(
        AIProvider::openAI,
        keyReader(DefaultsKeyPath::openAIAPIKey),
        [baseURL, listedModel, messages](const QString& key) {
            return ProviderRequests::openAI(baseURL, key, listedModel, messages);
        },
        std::make_unique<OpenAIStreamDecoder>(),
        m_timeouts.openAI);
}

AIVendorService::StreamResult AIVendorService::anthropicStream(const QString& model, const QList<Message>& messages)
{
    QString system;
    QList<Message> conversation;
    for (const Message& message : messages) {
        if (message.role == Message::Role::system)
            system = message.content; // the last one wins
        else
            conversation.append(message);
    }
    const QUrl baseURL = ProviderRequests::anthropicBaseURL();
    const QString listedModel = anthropicModel(model);
    return keyedStream(
        AIProvider::anthropic,
        keyReader(DefaultsKeyPath::anthropicAPIKey),
        [baseURL, listedModel, system, conversation](const QString& key) {
            return ProviderRequests::anthropic(baseURL, key, listedModel, system, conversation);
        },
        std::make_unique<AnthropicStreamDecoder>(),
        m_timeouts.anthropic);
}

AIVendorService::StreamResult AIVendorService::geminiStream(const QString& model, const QList<Message>& messages)
{
    const auto firstWithRole = [&](Message::Role role) {
        return std::find_if(messages.cbegin(), messages.cend(), [role](const Message& m) { return m.role == role; });
    };
    const auto system = firstWithRole(Message::Role::system);
    const QString instruction =
        system != messages.cend() ? system->content : QStringLiteral("You are helpful assistant");
    const auto user = firstWithRole(Message::Role::user);
    // A missing key is told first, so the user message is looked at once the key is there.
    const std::optional<QString> userContent = user != messages.cend() ? std::optional(user->content) : std::nullopt;
    const QUrl baseURL = ProviderRequests::geminiBaseURL();
    return keyedStream(
        AIProvider::gemini,
        keyReader(DefaultsKeyPath::geminiAPIKey),
        [baseURL, model, instruction, userContent](const QString& key) -> std::variant<ProviderRequest, ServiceError> {
            if (!userContent)
                return ServiceError::messageNotAvailable();
            return ProviderRequests::gemini(baseURL, key, model, instruction, *userContent);
        },
        std::make_unique<GeminiStreamDecoder>(),
        m_timeouts.gemini);
}

AIVendorService::StreamResult AIVendorService::ollamaStream(const QString& model, const QList<Message>& messages)
{
    const QString address = readSetting(DefaultsKeyPath::ollamaServerURL);
    const QUrl server(address, QUrl::StrictMode);
    if (address.isEmpty() || !server.isValid())
        return ServiceError::missingServerURL();
    return makeStream(AIProvider::ollama,
                      ProviderRequests::ollama(server, model, messages),
                      std::make_unique<OllamaStreamDecoder>(),
                      m_timeouts.ollama);
}

std::unique_ptr<AICompletion> AIVendorService::openAIComplete(const QString& model, const QList<Message>& messages)
{
    return std::make_unique<AICompletion>(openAIStream(model, messages));
}

std::unique_ptr<AICompletion> AIVendorService::anthropicComplete(const QString& model, const QList<Message>& messages)
{
    return std::make_unique<AICompletion>(anthropicStream(model, messages));
}

std::unique_ptr<AICompletion> AIVendorService::geminiComplete(const QString& model, const QList<Message>& messages)
{
    return std::make_unique<AICompletion>(geminiStream(model, messages));
}

std::unique_ptr<AICompletion> AIVendorService::ollamaComplete(const QString& model, const QList<Message>& messages)
{
    return std::make_unique<AICompletion>(ollamaStream(model, messages));
}
