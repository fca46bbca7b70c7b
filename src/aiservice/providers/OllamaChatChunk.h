#pragma once

#include "aiservice/providers/JsonDecoding.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One decoded object of a streamed Ollama chat reply.
struct OllamaChatChunk
{
    struct Message
    {
        QString role; // "system", "assistant" or "user"
        QString content;
    };

    QString model;
    QDateTime createdAt; // "created_at"
    std::optional<Message> message;
    bool done = false;
    std::optional<qint64> totalDuration;      // "total_duration"
    std::optional<qint64> loadDuration;       // "load_duration"
    std::optional<qint64> promptEvalCount;    // "prompt_eval_count"
    std::optional<qint64> promptEvalDuration; // "prompt_eval_duration"
    std::optional<qint64> evalCount;          // "eval_count"
    std::optional<qint64> evalDuration;       // "eval_duration"

    // The content of the chunk's message.
    std::optional<QString> answerText() const;

    static JsonDecoding::Decoded<OllamaChatChunk> decode(QByteArrayView json);
};

// An internet date-time (RFC 3339), with or without fractional seconds of any length.
std::optional<QDateTime> parseInternetDateTime(QStringView text);
