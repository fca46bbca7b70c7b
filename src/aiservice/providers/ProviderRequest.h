#pragma once

#include "aiservice/providers/ChatStreamRequest.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// What goes over the wire for one request: the HTTP request (URL, headers) and its JSON body.
struct ProviderRequest
{
    QNetworkRequest request;
    QByteArray body;
};

// The four providers' requests, built exactly as each API expects them. API keys travel only in headers.
namespace ProviderRequests {

// OPENAI_BASE_URL, ANTHROPIC_BASE_URL and GEMINI_BASE_URL override the published hosts, as the
// providers' own client libraries allow.
QUrl openAIBaseURL();
QUrl anthropicBaseURL();
QUrl geminiBaseURL();

ProviderRequest openAI(const QUrl& baseURL,
                       const QString& token,
                       const QString& model,
                       const QList<ChatStreamRequest::Message>& messages);

ProviderRequest anthropic(const QUrl& baseURL,
                          const QString& key,
                          const QString& model,
                          const QString& system,
                          const QList<ChatStreamRequest::Message>& messages);

// model gets "models/" in front when it holds no "/".
ProviderRequest gemini(const QUrl& baseURL,
                       const QString& key,
                       const QString& model,
                       const QString& systemInstruction,
                       const QString& userText);

ProviderRequest ollama(const QUrl& serverURL, const QString& model, const QList<ChatStreamRequest::Message>& messages);

QString geminiModelName(const QString& model);

} // namespace ProviderRequests
