#include "aiservice/providers/OllamaStreamDecoder.h"

#include "aiservice/providers/OllamaChatChunk.h"

std::optional<ProviderError> OllamaStreamDecoder::feed(QByteArrayView piece, const Yield& yield)
{
    m_buffer.append(piece.data(), piece.size());
    const char* const data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    for (qsizetype i = m_scanned; i < size; ++i) {
        const char c = data[i];
        if (m_escape) {
            m_escape = false;
        } else if (c == '\\') {
            m_escape = true;
        } else if (c == '"') {
            m_inString = !m_inString;
        } else if (!m_inString && c == '{') {
            if (m_depth++ == 0)
                m_objectStart = i;
        } else if (!m_inString && c == '}' && m_depth > 0 && --m_depth == 0) {
            auto chunk = OllamaChatChunk::decode(QByteArrayView(data + m_objectStart, i + 1 - m_objectStart));
            m_objectStart = -1;
            if (auto* error = std::get_if<DecodingError>(&chunk))
                return *error;
            if (!yield(StreamElement(std::move(std::get<OllamaChatChunk>(chunk)))))
                return std::nullopt;
        }
    }
    // Keep only the object being scanned; the scan state already accounts for every byte before it.
    const qsizetype consumed = m_objectStart >= 0 ? m_objectStart : size;
    m_buffer.remove(0, consumed);
    m_scanned = size - consumed;
    if (m_objectStart >= 0)
        m_objectStart -= consumed;
    return std::nullopt;
}

std::optional<ProviderError> OllamaStreamDecoder::finish(const std::optional<TransportError>& failure, const Yield&)
{
    // A server that cannot be reached, or an unsuccessful reply whose body held no chunk, is a failure,
    // not an empty answer.
    if (failure)
        return *failure;
    return std::nullopt;
}
