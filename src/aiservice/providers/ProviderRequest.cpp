#include "aiservice/providers/ProviderRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QUrl baseFromEnvironment(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    const QUrl url(value, QUrl::StrictMode);
    if (!value.isEmpty() && url.isValid() && !url.host().isEmpty())
        return url;
    return QUrl(fallback);
}

// The base URL's path with one "/" between it and what follows.
QUrl withPath(QUrl base, const QString& relative)
{
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    base.setPath(path + relative, QUrl::TolerantMode); // relative is already encoded
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

QNetworkRequest jsonRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect would carry the key to whatever host the reply names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray chatMessages(const QList<ChatStreamRequest::Message>& messages, bool withImages)
{
    QJsonArray list;
    for (const ChatStreamRequest::Message& message : messages) {
        QJsonObject object{{QStringLiteral("role"), ChatStreamRequest::Message::rawValue(message.role)},
                           {QStringLiteral("content"), message.content}};
        if (withImages)
            object.insert(QStringLiteral("images"), QJsonArray());
        list.append(object);
    }
    return list;
}

// A model name may hold "/" (Gemini's "models/..."), never anything that changes the rest of the URL.
QString encodedPath(const QString& model)
{
    QStringList segments;
    for (const QString& segment : model.split(QLatin1Char('/'))) {
        QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(segment, QByteArrayLiteral(":@")));
        if (encoded == QStringLiteral(".") || encoded == QStringLiteral(".."))
            encoded.replace(QLatin1Char('.'), QStringLiteral("%2E"));
        segments.append(encoded);
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace

namespace ProviderRequests {

QUrl openAIBaseURL()
{
    return baseFromEnvironment("OPENAI_BASE_URL", QStringLiteral("https://api.openai.com/v1"));
}

QUrl anthropicBaseURL()
{
    return baseFromEnvironment("ANTHROPIC_BASE_URL", QStringLiteral("https://api.anthropic.com"));
}

QUrl geminiBaseURL()
{
    return baseFromEnvironment("GEMINI_BASE_URL", QStringLiteral("https://generativelanguage.googleapis.com/"));
}

ProviderRequest openAI(const QUrl& baseURL,
                       const QString& token,
                       const QString& model,
                       const QList<ChatStreamRequest::Message>& messages)
{
    QNetworkRequest request = jsonRequest(withPath(baseURL, QStringLiteral("chat/completions")));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    const QJsonObject body{{QStringLiteral("messages"), chatMessages(messages, false)},
                           {QStringLiteral("model"), model},
                           {QStringLiteral("stream"), true}};
    return {request, compact(body)};
}

ProviderRequest anthropic(const QUrl& baseURL,
                          const QString& key,
                          const QString& model,
                          const QString& system,
                          const QList<ChatStreamRequest::Message>& messages)
{
    QNetworkRequest request = jsonRequest(withPath(baseURL, QStringLiteral("v1/messages")));
    request.setRawHeader(QByteArrayLiteral("x-api-key"), key.toUtf8());
    request.setRawHeader(QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01"));
    request.setRawHeader(QByteArrayLiteral("anthropic-beta"), QByteArrayLiteral("tools-2024-04-04"));
    const QJsonObject body{{QStringLiteral("model"), model},
                           {QStringLiteral("messages"), chatMessages(messages, false)},
                           {QStringLiteral("max_tokens"), 1024},
                           {QStringLiteral("system"), system},
                           {QStringLiteral("stream"), true}};
    return {request, compact(body)};
}

QString geminiModelName(const QString& model)
{
    return model.contains(QLatin1Char('/')) ? model : QStringLiteral("models/") + model;
}

ProviderRequest gemini(const QUrl& baseURL,
                       const QString& key,
                       const QString& model,
                       const QString& systemInstruction,
                       const QString& userText)
{
    const QString name = geminiModelName(model);
    QUrl url =
        withPath(baseURL, QStringLiteral("v1beta/") + encodedPath(name) + QStringLiteral(":streamGenerateContent"));
    url.setQuery(QStringLiteral("alt=sse"));
    QNetworkRequest request = jsonRequest(url);
    request.setRawHeader(QByteArrayLiteral("x-goog-api-key"), key.toUtf8());
    request.setRawHeader(QByteArrayLiteral("x-goog-api-client"), QByteArrayLiteral("genai-tavolinai/1.0.0"));
    const auto content = [](const QString& role, const QString& text) {
        return QJsonObject{{QStringLiteral("role"), role},
                           {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}}};
    };
    const QJsonObject body{
        {QStringLiteral("model"), name},
        {QStringLiteral("contents"), QJsonArray{content(QStringLiteral("user"), userText)}},
        {QStringLiteral("system_instruction"), content(QStringLiteral("system"), systemInstruction)}};
    return {request, compact(body)};
}

ProviderRequest ollama(const QUrl& serverURL, const QString& model, const QList<ChatStreamRequest::Message>& messages)
{
    QUrl url = serverURL;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("api/chat"));
    QNetworkRequest request = jsonRequest(url);
    const QJsonObject body{{QStringLiteral("stream"), true},
                           {QStringLiteral("model"), model},
                           {QStringLiteral("messages"), chatMessages(messages, true)}};
    return {request, compact(body)};
}

} // namespace ProviderRequests
