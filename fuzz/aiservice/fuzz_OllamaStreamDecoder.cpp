#include "DecoderFuzzing.h"
#include "aiservice/providers/OllamaStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzDecoder<OllamaStreamDecoder>(data, size);
}
