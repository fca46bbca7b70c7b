#pragma once

#include "TestEnvironment.h"
#include "aiservice/providers/ExchangeDecoder.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What a decoder made of a reply: each element's answer text ("-" for none) and the error that ended it.
struct DecoderRun
{
    QStringList answers;
    QList<StreamElement> elements;
    std::optional<ProviderError> error;

    QString errorText() const { return error ? describe(*error) : QString(); }
};

inline DecoderRun runDecoder(ExchangeDecoder& decoder,
                             const QList<QByteArray>& pieces,
                             int status = 200,
                             const std::optional<TransportError>& failure = std::nullopt)
{
    DecoderRun run;
    decoder.setStatus(status);
    const ExchangeDecoder::Yield yield = [&run](StreamElement&& element) {
        run.answers.append(element.answerText().value_or(QStringLiteral("-")));
        run.elements.append(std::move(element));
        return true;
    };
    for (const QByteArray& piece : pieces) {
        run.error = decoder.feed(piece, yield);
        if (run.error)
            return run;
    }
    run.error = decoder.finish(failure, yield);
    return run;
}

// A short, comparable name of an error: "none", "TransportError", "DecodingError:invalidUtf8",
// "OpenAIErrorObject:invalid_api_key", "AnthropicError:unsuccessfulResponse:<description>",
// "GeminiError:promptBlocked".
inline QString kindOf(const std::optional<ProviderError>& error)
{
    if (!error)
        return QStringLiteral("none");
    if (std::holds_alternative<TransportError>(*error))
        return QStringLiteral("TransportError");
    if (const auto* e = std::get_if<DecodingError>(&*error)) {
        static const char* const names[] = {
            "invalidJson", "missingMember", "typeMismatch", "invalidUtf8", "invalidDate"};
        return QStringLiteral("DecodingError:") + QLatin1String(names[int(e->kind)]);
    }
    if (const auto* e = std::get_if<OpenAIErrorObject>(&*error))
        return QStringLiteral("OpenAIErrorObject:") + e->code.value_or(QStringLiteral("null"));
    if (const auto* e = std::get_if<AnthropicError>(&*error)) {
        static const char* const names[] = {"requestFailed", "unsuccessfulResponse", "missingData", "errorEvent"};
        return QStringLiteral("AnthropicError:") + QLatin1String(names[int(e->kind)])
            + (e->kind == AnthropicError::Kind::unsuccessfulResponse ? QStringLiteral(":") + e->description
                                                                     : QString());
    }
    const auto& e = std::get<GeminiError>(*error);
    static const char* const names[] = {"promptImageContentError",
                                        "internalError",
                                        "promptBlocked",
                                        "responseStoppedEarly",
                                        "invalidAPIKey",
                                        "unsupportedUserLocation"};
    return QStringLiteral("GeminiError:") + QLatin1String(names[int(e.kind)]);
}

inline QByteArray fixture(const QString& name)
{
    QFile file(TestEnvironment::sourceDir() + QStringLiteral("/tests/aiservice/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
