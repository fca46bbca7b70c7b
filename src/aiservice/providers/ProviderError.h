#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The errors a provider exchange raises. None of them ever holds an API key: descriptions are built from
// reply bodies, status numbers and the transport's own text, and the key never travels in a URL.

// The connection failed (refused, reset, time-out, DNS, TLS), or the reply status was unsuccessful
// and the body said nothing we could decode.
struct TransportError
{
    int code = 0;       // QNetworkReply::NetworkError
    int httpStatus = 0; // 0 when no HTTP reply head arrived
    QString description;

    // No usable HTTP reply: the peer could not be reached or the transfer broke off.
    bool isConnectionFailure() const { return code > 0 && (code < 200 || code == 399); }

    bool operator==(const TransportError&) const = default;
};

// A reply that does not decode as the element or error object it should be.
struct DecodingError
{
    enum class Kind
    {
        invalidJson,
        missingMember,
        typeMismatch,
        invalidUtf8,
        invalidDate,
    };
    Kind kind = Kind::invalidJson;
    QString description;

    bool operator==(const DecodingError&) const = default;
};

// The OpenAI error reply: {"error": {"message", "type", "param"?, "code"?}}.
struct OpenAIErrorObject
{
    QString message;
    QString type;
    std::optional<QString> param;
    std::optional<QString> code;

    bool operator==(const OpenAIErrorObject&) const = default;
};

// The Anthropic exchange's own error kinds.
struct AnthropicError
{
    enum class Kind
    {
        requestFailed,
        unsuccessfulResponse,
        missingData,
        errorEvent, // the stream reported an error (overloaded, server error) and the provider closed it
    };
    Kind kind = Kind::requestFailed;
    QString description;

    bool operator==(const AnthropicError&) const = default;
};

// The Gemini error reply: {"error": {"code", "message", "status", "details": [...]}}.
struct GeminiErrorObject
{
    struct Detail
    {
        QString type; // "@type"
        std::optional<QString> reason;
        std::optional<QString> domain;

        bool operator==(const Detail&) const = default;
    };
    int code = 0;
    QString message;
    QString status;
    QList<Detail> details;

    bool operator==(const GeminiErrorObject&) const = default;
};

// The Gemini exchange's own error kinds; every failure of that exchange is classified into one of them.
struct GeminiError
{
    enum class Kind
    {
        promptImageContentError,
        internalError,
        promptBlocked,
        responseStoppedEarly,
        invalidAPIKey,
        unsupportedUserLocation,
    };
    Kind kind = Kind::internalError;
    QString description; // the wrapped error's text, the block or finish reason, or the error object's message

    bool operator==(const GeminiError&) const = default;
};

using ProviderError = std::variant<TransportError, DecodingError, OpenAIErrorObject, AnthropicError, GeminiError>;

// A developer-facing text of any provider error (for logs and test failures, not for the user).
QString describe(const ProviderError& error);
