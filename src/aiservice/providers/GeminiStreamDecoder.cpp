#include "aiservice/providers/GeminiStreamDecoder.h"

#include "aiservice/providers/GeminiContentResponse.h"

namespace {

constexpr qsizetype maximumCollected = 1 << 20;

} // namespace

GeminiError GeminiStreamDecoder::classify(const GeminiErrorObject& object)
{
    for (const GeminiErrorObject::Detail& detail : object.details) {
        if (detail.type == QStringLiteral("type.googleapis.com/google.rpc.ErrorInfo")
            && detail.reason == QStringLiteral("API_KEY_INVALID"))
            return {GeminiError::Kind::invalidAPIKey, object.message};
    }
    if (object.message == QStringLiteral("User location is not supported for the API use."))
        return {GeminiError::Kind::unsupportedUserLocation, object.message};
    return {GeminiError::Kind::internalError, object.message};
}

GeminiError GeminiStreamDecoder::classify(const ProviderError& error)
{
    if (const auto* own = std::get_if<GeminiError>(&error))
        return *own;
    return {GeminiError::Kind::internalError, describe(error)};
}

std::optional<ProviderError> GeminiStreamDecoder::feed(QByteArrayView piece, const Yield& yield)
{
    m_lines.feed(piece, [&](QByteArrayView text) { return line(text, yield); });
    return std::exchange(m_error, std::nullopt);
}

std::optional<ProviderError> GeminiStreamDecoder::finish(const std::optional<TransportError>& failure,
                                                         const Yield& yield)
{
    if (!failure || !failure->isConnectionFailure())
        m_lines.finish([&](QByteArrayView text) { return line(text, yield); });
    if (m_error)
        return std::exchange(m_error, std::nullopt);
    if (!m_collected.isEmpty()) {
        auto object = decodeGeminiErrorObject(m_collected);
        if (auto* decoded = std::get_if<GeminiErrorObject>(&object))
            return classify(*decoded);
        return classify(std::get<DecodingError>(object));
    }
    if (failure)
        return classify(*failure);
    return std::nullopt;
}

bool GeminiStreamDecoder::line(QByteArrayView text, const Yield& yield)
{
    if (!text.startsWith("data:")) {
        if (m_collected.size() < maximumCollected)
            m_collected.append(text.data(), text.size());
        return true;
    }
    // Once the stream has begun, a failure can only come as an event holding the error object; read as a
    // response it would be an empty one, and the stream would end as if the answer were whole. The cheap
    // test spares a second parse of every ordinary event.
    if (text.contains("\"error\"")) {
        auto object = decodeGeminiErrorObject(text.sliced(5));
        if (const auto* decoded = std::get_if<GeminiErrorObject>(&object)) {
            m_error = classify(*decoded);
            return false;
        }
    }
    auto response = GeminiContentResponse::decode(text.sliced(5));
    auto* decoded = std::get_if<GeminiContentResponse>(&response);
    if (!decoded) {
        m_error = classify(std::get<DecodingError>(response));
        return false;
    }
    if (decoded->promptFeedback && decoded->promptFeedback->blockReason) {
        m_error = GeminiError{GeminiError::Kind::promptBlocked, *decoded->promptFeedback->blockReason};
        return false;
    }
    if (!decoded->candidates.isEmpty()) {
        const std::optional<QString> reason = decoded->candidates.first().finishReason;
        if (reason && *reason != QStringLiteral("STOP")) {
            // The response that stops the answer early (MAX_TOKENS) still carries its last words: the user
            // gets them before the error, not an answer cut mid-word.
            if (decoded->answerText() && !yield(StreamElement(std::move(*decoded))))
                return false;
            m_error = GeminiError{GeminiError::Kind::responseStoppedEarly, *reason};
            return false;
        }
    }
    return yield(StreamElement(std::move(*decoded)));
}
