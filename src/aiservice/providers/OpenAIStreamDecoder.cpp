#include "aiservice/providers/OpenAIStreamDecoder.h"

#include "aiservice/providers/OpenAIChatChunk.h"

namespace {

constexpr qsizetype maximumUnframed = 1 << 20;

} // namespace

std::optional<ProviderError> OpenAIStreamDecoder::feed(QByteArrayView piece, const Yield& yield)
{
    m_lines.feed(piece, [&](QByteArrayView text) { return line(text, yield); });
    return std::exchange(m_error, std::nullopt);
}

std::optional<ProviderError> OpenAIStreamDecoder::finish(const std::optional<TransportError>& failure,
                                                         const Yield& yield)
{
    // An event not closed by an empty line is still delivered: the last one may come without it.
    // A transfer that broke off leaves a truncated tail: drop the line cut short, but data lines that
    // arrived whole are what the provider sent. An event that does not decode without its missing lines
    // was cut short too, and the connection's failure tells that better.
    const bool complete = !failure || !failure->isConnectionFailure();
    if (complete) {
        if (m_lines.finish([&](QByteArrayView text) { return line(text, yield); }) && !m_error)
            dispatch(yield);
    } else if (!dispatch(yield) && m_error && std::holds_alternative<DecodingError>(*m_error)) {
        m_error.reset();
    }
    if (m_error)
        return std::exchange(m_error, std::nullopt);
    if (!m_unframed.isEmpty()) {
        auto object = decodeOpenAIErrorObject(m_unframed);
        if (auto* error = std::get_if<OpenAIErrorObject>(&object))
            return *error;
    }
    if (failure)
        return *failure;
    return std::nullopt;
}

// Returns false when decoding must stop: an error ended the stream or the consumer is gone.
bool OpenAIStreamDecoder::line(QByteArrayView text, const Yield& yield)
{
    if (text.isEmpty())
        return dispatch(yield);
    if (text.front() == ':')
        return true; // a comment, such as a keep-alive
    const qsizetype colon = text.indexOf(':');
    const QByteArrayView name = colon < 0 ? text : text.first(colon);
    if (name == "data") {
        QByteArrayView value = colon < 0 ? QByteArrayView() : text.sliced(colon + 1);
        if (value.startsWith(' '))
            value = value.sliced(1);
        m_data.append(value.data(), value.size());
        m_data.append('\n');
        m_hasData = true;
        return true;
    }
    if (name == "event" || name == "id" || name == "retry")
        return true;
    if (m_unframed.size() < maximumUnframed)
        m_unframed.append(text.data(), text.size()).append('\n');
    return true;
}

bool OpenAIStreamDecoder::dispatch(const Yield& yield)
{
    if (!m_hasData)
        return true;
    m_hasData = false;
    QByteArray data = std::exchange(m_data, QByteArray());
    data.chop(1);
    if (data.trimmed() == "[DONE]")
        return true;
    auto chunk = OpenAIChatChunk::decode(data);
    if (auto* decoded = std::get_if<OpenAIChatChunk>(&chunk))
        return yield(StreamElement(std::move(*decoded)));
    auto object = decodeOpenAIErrorObject(data);
    if (auto* error = std::get_if<OpenAIErrorObject>(&object))
        m_error = *error;
    else
        m_error = std::get<DecodingError>(chunk);
    return false;
}
