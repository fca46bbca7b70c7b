#pragma once

#include "aiservice/AICompletion.h"
#include "aiservice/AIStream.h"
#include "aiservice/ServiceError.h"
#include "aiservice/SettingsModelItem.h"
#include "aiservice/providers/ChatStreamRequest.h"
#include "settings/AIProvider.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <variant>

class QNetworkAccessManager;

// The one gateway to the four AI providers. Reads the API keys and the Ollama server address from the
// settings at every call, so a change applies to the next request. Every operation returns at once and
// emits nothing from inside the call: a failure found before any request without asking the keyring
// (unusable server address) is returned as the ServiceError. The API keys are read on a worker thread,
// since the keyring may keep a read waiting; the request goes out once the key is there, and a missing
// key (or, for Gemini, no user message) ends the returned stream with that error before any request.
// The returned stream or completion reports what follows (see AIStream, AICompletion). Several
// requests may run at the same time; they share nothing. The service must outlive its streams and
// completions: destroying it drops every running request without a word.
class AIVendorService : public QObject
{
    Q_OBJECT

public:
    using ServiceError = ::ServiceError;
    using StreamResult = std::variant<std::unique_ptr<AIStream>, ServiceError>;

    // Idle limits of the four exchanges: a request fails when no byte arrives for that long; zero: no limit.
    struct Timeouts
    {
        std::chrono::milliseconds openAI{60'000};
        std::chrono::milliseconds anthropic{60'000};
        std::chrono::milliseconds gemini{300'000};
        std::chrono::milliseconds ollama{60'000};
    };

    explicit AIVendorService(QObject* parent = nullptr);
    ~AIVendorService() override;

    StreamResult openAIStream(const QString& model, const QList<ChatStreamRequest::Message>& messages);
    StreamResult anthropicStream(const QString& model, const QList<ChatStreamRequest::Message>& messages);
    StreamResult geminiStream(const QString& model, const QList<ChatStreamRequest::Message>& messages);
    StreamResult ollamaStream(const QString& model, const QList<ChatStreamRequest::Message>& messages);

    std::unique_ptr<AICompletion> openAIComplete(const QString& model,
                                                 const QList<ChatStreamRequest::Message>& messages);
    std::unique_ptr<AICompletion> anthropicComplete(const QString& model,
                                                    const QList<ChatStreamRequest::Message>& messages);
    std::unique_ptr<AICompletion> geminiComplete(const QString& model,
                                                 const QList<ChatStreamRequest::Message>& messages);
    std::unique_ptr<AICompletion> ollamaComplete(const QString& model,
                                                 const QList<ChatStreamRequest::Message>& messages);

    static const QList<SettingsModelItem>& openAIModels();
    static const QList<SettingsModelItem>& ollamaModels();
    static const QList<SettingsModelItem>& anthropicModels();
    static const QList<SettingsModelItem>& geminiModels();

    // The model after current in the provider's list, cyclic; the first one when current is not listed.
    static QString nextModel(const QString& current, AIProvider provider);
    // The identifier the Anthropic request carries: name when it is one of the listed models, else "claude-2.0".
    static QString anthropicModel(const QString& name);
    // The identifier the OpenAI request carries: model when it is one of the listed models, else "gpt-3.5-turbo".
    static QString openAIModel(const QString& model);

    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }

private:
    using RequestForKey = std::function<std::variant<struct ProviderRequest, ServiceError>(const QString& key)>;

    std::unique_ptr<AIStream> makeStream(AIProvider provider,
                                         struct ProviderRequest request,
                                         std::unique_ptr<class ExchangeDecoder> decoder,
                                         std::chrono::milliseconds timeout);
    // A stream whose request is made once the key has been read through readKey on a worker thread.
    std::unique_ptr<AIStream> keyedStream(AIProvider provider,
                                          std::function<QString()> readKey,
                                          RequestForKey request,
                                          std::unique_ptr<ExchangeDecoder> decoder,
                                          std::chrono::milliseconds timeout);

    QNetworkAccessManager* m_network;
    Timeouts m_timeouts;
};
