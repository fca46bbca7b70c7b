#include "DecoderFuzzing.h"
#include "aiservice/providers/GeminiStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzDecoder<GeminiStreamDecoder>(data, size);
}
