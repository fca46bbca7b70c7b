#include "DecoderFuzzing.h"
#include "aiservice/providers/AnthropicStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzDecoder<AnthropicStreamDecoder>(data, size);
}
