#pragma once

#include "aiservice/providers/ExchangeDecoder.h"
#include "aiservice/providers/LineSplitter.h"

#include <QByteArray>

// The OpenAI reply: server-sent events whose data is an OpenAIChatChunk, "[DONE]", or an error object;
// or, with an unsuccessful status, a bare JSON error object. Events are cut by lines, so answer text
// that contains "data:" stays intact.
class OpenAIStreamDecoder : public ExchangeDecoder
{
public:
    std::optional<ProviderError> feed(QByteArrayView piece, const Yield& yield) override;
    std::optional<ProviderError> finish(const std::optional<TransportError>& failure, const Yield& yield) override;

private:
    bool line(QByteArrayView line, const Yield& yield);
    bool dispatch(const Yield& yield);

    LineSplitter m_lines;
    QByteArray m_data; // the data of the event being read
    bool m_hasData = false;
    QByteArray m_unframed; // text outside any event field: a bare error body
    std::optional<ProviderError> m_error;
};
