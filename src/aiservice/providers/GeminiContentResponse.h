#pragma once

#include "aiservice/providers/JsonDecoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One decoded response of a streamed Gemini content generation.
struct GeminiContentResponse
{
    struct SafetyRating
    {
        QString category;
        QString probability;
        bool blocked = false;
    };
    // Only text parts matter here; other kinds (inline data, file data, function calls) are kept as objects.
    struct Part
    {
        std::optional<QString> text;
        QJsonObject other;
    };
    struct Content
    {
        std::optional<QString> role;
        QList<Part> parts;
    };
    struct Candidate
    {
        Content content;
        QList<SafetyRating> safetyRatings;   // "safetyRatings"
        std::optional<QString> finishReason; // "STOP", "MAX_TOKENS", "SAFETY", ... or any other value
        std::optional<QJsonObject> citationMetadata;
    };
    struct PromptFeedback
    {
        std::optional<QString> blockReason;
        QList<SafetyRating> safetyRatings;
    };

    QList<Candidate> candidates;
    std::optional<PromptFeedback> promptFeedback;
    std::optional<QJsonObject> usageMetadata;

    // The text parts of the first candidate joined by one space; nothing without a candidate or text part.
    std::optional<QString> answerText() const;

    static JsonDecoding::Decoded<GeminiContentResponse> decode(QByteArrayView json);
};

JsonDecoding::Decoded<GeminiErrorObject> decodeGeminiErrorObject(QByteArrayView json);
