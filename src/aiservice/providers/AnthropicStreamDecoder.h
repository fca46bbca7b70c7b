#pragma once

#include "aiservice/providers/ExchangeDecoder.h"
#include "aiservice/providers/LineSplitter.h"

#include <QByteArray>

// The Anthropic reply: with status 200 server-sent events read line by line, each "data:" line an
// AnthropicStreamEvent; with any other status a body that becomes the unsuccessful-response error.
// An event of type "error" is passed on and then ends the stream with the error-event error.
class AnthropicStreamDecoder : public ExchangeDecoder
{
public:
    std::optional<ProviderError> feed(QByteArrayView piece, const Yield& yield) override;
    std::optional<ProviderError> finish(const std::optional<TransportError>& failure, const Yield& yield) override;

private:
    bool line(QByteArrayView line, const Yield& yield);

    LineSplitter m_lines;
    QByteArray m_errorBody;
    std::optional<ProviderError> m_error;
};
