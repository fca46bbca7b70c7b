#pragma once

#include "aiservice/providers/JsonDecoding.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One decoded piece of a streamed OpenAI chat completion.
struct OpenAIChatChunk
{
    struct Choice
    {
        struct Delta
        {
            std::optional<QString> content;
            std::optional<QString> role;
            std::optional<QJsonArray> toolCalls; // "tool_calls"
        };
        qint64 index = 0;
        Delta delta;
        std::optional<QString> finishReason; // "finish_reason"
        std::optional<QJsonValue> logprobs;
    };

    QString id;
    QString object;
    double created = 0;
    QString model;
    QList<Choice> choices;
    std::optional<QString> systemFingerprint; // "system_fingerprint"

    // The delta content of the first choice.
    std::optional<QString> answerText() const;

    static JsonDecoding::Decoded<OpenAIChatChunk> decode(QByteArrayView json);
    static OpenAIChatChunk fromJson(const QJsonObject& object); // throws JsonDecoding::Failure
};

// {"error": {...}} as OpenAI sends it with an unsuccessful status, or inside the event stream.
JsonDecoding::Decoded<OpenAIErrorObject> decodeOpenAIErrorObject(QByteArrayView json);
