#include "aiservice/providers/AnthropicStreamDecoder.h"

#include "aiservice/providers/AnthropicStreamEvent.h"

namespace {

constexpr qsizetype maximumErrorBody = 1 << 20;

} // namespace

std::optional<ProviderError> AnthropicStreamDecoder::feed(QByteArrayView piece, const Yield& yield)
{
    if (status() != 200) {
        if (m_errorBody.size() < maximumErrorBody)
            m_errorBody.append(piece.data(), piece.size());
        return std::nullopt;
    }
    m_lines.feed(piece, [&](QByteArrayView text) { return line(text, yield); });
    return std::exchange(m_error, std::nullopt);
}

std::optional<ProviderError> AnthropicStreamDecoder::finish(const std::optional<TransportError>& failure,
                                                            const Yield& yield)
{
    if (status() != 0 && status() != 200) {
        QString description = QStringLiteral("status code %1").arg(status());
        if (const auto message = decodeAnthropicErrorMessage(m_errorBody))
            description += *message;
        return AnthropicError{AnthropicError::Kind::unsuccessfulResponse, description};
    }
    if (!failure || !failure->isConnectionFailure())
        m_lines.finish([&](QByteArrayView text) { return line(text, yield); });
    if (m_error)
        return std::exchange(m_error, std::nullopt);
    if (failure)
        return *failure; // the connection's own failure, passed on as it is
    return std::nullopt;
}

bool AnthropicStreamDecoder::line(QByteArrayView text, const Yield& yield)
{
    if (!text.startsWith("data:"))
        return true; // event names, empty lines
    auto event = AnthropicStreamEvent::decode(text.sliced(5));
    if (auto* decoded = std::get_if<AnthropicStreamEvent>(&event)) {
        if (decoded->type != QStringLiteral("error"))
            return yield(StreamElement(std::move(*decoded)));
        // Passed on like any event, but nothing follows it: the provider closes the stream, and ending
        // normally would present the cut answer as complete.
        const AnthropicStreamEvent::Error detail = decoded->error.value_or(AnthropicStreamEvent::Error{});
        if (!yield(StreamElement(std::move(*decoded))))
            return false;
        m_error = AnthropicError{AnthropicError::Kind::errorEvent,
                                 detail.type.value_or(QStringLiteral("error")) + QStringLiteral(": ")
                                     + detail.message.value_or(QString())};
        return false;
    }
    const DecodingError& error = std::get<DecodingError>(event);
    if (error.kind == DecodingError::Kind::missingMember)
        m_error = AnthropicError{AnthropicError::Kind::missingData, error.description};
    else
        m_error = error;
    return false;
}
