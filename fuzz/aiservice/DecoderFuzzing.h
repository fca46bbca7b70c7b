#pragma once

#include "aiservice/providers/ExchangeDecoder.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

// Feeds a fuzz input to a decoder twice, whole and cut into pieces, and traps when the two disagree:
// where the network cuts a reply must never change what comes out of it.
// Input: byte 0 the piece size (low six bits) and how the transfer ends (normally, connection broken,
// transport error after a whole reply), byte 1 the reply status, the rest the body.
template <typename Decoder>
int fuzzDecoder(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int pieceSize = 1 + data[0] % 64;
    const int status = data[1] < 200 ? 200 : 400 + data[1] % 200;
    std::optional<TransportError> failure;
    if (data[0] & 0x40)
        failure = TransportError{2, status, QStringLiteral("Connection closed")};
    else if (data[0] & 0x80)
        failure = TransportError{203, status, QStringLiteral("Not found")};
    const QByteArrayView body(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    struct Outcome
    {
        QStringList answers;
        QString error;
    };
    const auto decode = [&](qsizetype step) {
        Decoder decoder;
        decoder.setStatus(status);
        Outcome outcome;
        const ExchangeDecoder::Yield yield = [&](StreamElement&& element) {
            outcome.answers.append(element.answerText().value_or(QStringLiteral("\x01none")));
            return true;
        };
        std::optional<ProviderError> error;
        for (qsizetype at = 0; at < body.size() && !error; at += step)
            error = decoder.feed(body.sliced(at, std::min(step, body.size() - at)), yield);
        if (!error)
            error = decoder.finish(failure, yield);
        outcome.error = error ? describe(*error) : QString();
        return outcome;
    };

    const Outcome whole = decode(std::max<qsizetype>(1, body.size()));
    const Outcome cut = decode(pieceSize);
    if (whole.answers != cut.answers || whole.error != cut.error)
        __builtin_trap();
    return 0;
}
