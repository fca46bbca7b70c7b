#pragma once

#include "aiservice/providers/ExchangeDecoder.h"
#include "aiservice/providers/LineSplitter.h"

#include <QByteArray>

// The Gemini reply: server-sent events read line by line, each "data:" line a GeminiContentResponse;
// other lines are gathered and, at the end, read as the error object; a "data:" line holding the error
// object (a failure after the stream began) ends the stream with it; a response stopped early (a finish
// reason other than "STOP") is passed on when it carries answer text, and then ends the stream. Every
// error is classified into the Gemini exchange's own kinds.
class GeminiStreamDecoder : public ExchangeDecoder
{
public:
    std::optional<ProviderError> feed(QByteArrayView piece, const Yield& yield) override;
    std::optional<ProviderError> finish(const std::optional<TransportError>& failure, const Yield& yield) override;

    // An error object with the API_KEY_INVALID reason, the unsupported-location message, or anything else.
    static GeminiError classify(const ProviderError& error);
    static GeminiError classify(const GeminiErrorObject& object);

private:
    bool line(QByteArrayView line, const Yield& yield);

    LineSplitter m_lines;
    QByteArray m_collected;
    std::optional<ProviderError> m_error;
};
