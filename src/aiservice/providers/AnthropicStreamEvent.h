#pragma once

#include "aiservice/providers/JsonDecoding.h"

#include <QJsonArray>
#include <QString>
#include <optional>

// One decoded event of a streamed Anthropic message.
struct AnthropicStreamEvent
{
    struct ContentBlock
    {
        QString type;
        QString text;
    };
    struct Usage
    {
        qint64 inputTokens = 0;  // "input_tokens"
        qint64 outputTokens = 0; // "output_tokens"
    };
    struct Message
    {
        QString id;
        QString type;
        QString model;
        QString role;
        QJsonArray content;
        Usage usage;
        std::optional<QString> stopReason;   // "stop_reason"
        std::optional<QString> stopSequence; // "stop_sequence"
    };
    // The "error" member of an event of type "error".
    struct Error
    {
        std::optional<QString> type;
        std::optional<QString> message;
    };
    struct Delta
    {
        std::optional<QString> type;
        std::optional<QString> text;
        std::optional<QString> stopReason;   // "stop_reason"
        std::optional<QString> stopSequence; // "stop_sequence"
    };

    QString type;
    std::optional<qint64> index;
    std::optional<ContentBlock> contentBlock; // "content_block"
    std::optional<Message> message;
    std::optional<Delta> delta;
    std::optional<Error> error;

    // The text of the delta, whatever the event's type.
    std::optional<QString> answerText() const;

    // A missing required member fails with kind missingMember, which the exchange reports as missing data.
    static JsonDecoding::Decoded<AnthropicStreamEvent> decode(QByteArrayView json);
};

// {"type": "error", "error": {"type", "message"}}; the message, when the body is one.
std::optional<QString> decodeAnthropicErrorMessage(QByteArrayView json);
