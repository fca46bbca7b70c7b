#pragma once

#include "aiservice/providers/ExchangeDecoder.h"

#include <QByteArray>

// The Ollama reply: JSON objects one after another, cut by brace matching (not by lines), each an
// OllamaChatChunk. The scan resumes where the last one stopped, so the work stays linear in the reply.
class OllamaStreamDecoder : public ExchangeDecoder
{
public:
    std::optional<ProviderError> feed(QByteArrayView piece, const Yield& yield) override;
    std::optional<ProviderError> finish(const std::optional<TransportError>& failure, const Yield& yield) override;

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0;      // first byte not yet scanned
    qsizetype m_objectStart = -1; // the "{" that opened the object being scanned
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
};
