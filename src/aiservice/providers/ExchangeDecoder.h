#pragma once

#include "aiservice/providers/ProviderError.h"
#include "aiservice/providers/StreamElement.h"

#include <QByteArrayView>
#include <functional>
#include <optional>

// Decodes one provider's streamed reply incrementally, piece by piece as bytes arrive. Free of any
// networking, so it is tested, fuzzed and measured on its own.
class ExchangeDecoder
{
public:
    // Receives each decoded element in order; returns false once the consumer is gone, and decoding stops.
    using Yield = std::function<bool(StreamElement&&)>;

    virtual ~ExchangeDecoder() = default;

    // The reply head arrived with this status, before any body byte.
    void setStatus(int httpStatus) { m_status = httpStatus; }
    int status() const { return m_status; }

    // Decodes one piece of the body. An error ends the stream; no further call follows it.
    virtual std::optional<ProviderError> feed(QByteArrayView piece, const Yield& yield) = 0;

    // The body ended, normally (failure absent) or with the transport's failure.
    virtual std::optional<ProviderError> finish(const std::optional<TransportError>& failure, const Yield& yield) = 0;

private:
    int m_status = 0;
};
