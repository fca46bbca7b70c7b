#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The server-sent events of an OpenAI streamed chat completion, as a fixture server plays them.
namespace OpenAIStreamChunks {

// One chunk whose single choice carries the delta.
inline QByteArray delta(const QJsonObject& delta)
{
    const QJsonObject chunk{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion.chunk"},
        {"created", 1716801436},
        {"model", "gpt-4o"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", delta}, {"finish_reason", QJsonValue()}}}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// One chunk adding the text to the answer.
inline QByteArray content(const QString& text)
{
    return delta({{"content", text}});
}

inline const QByteArray done = "data: [DONE]\n\n";

} // namespace OpenAIStreamChunks
