#include "DecoderFuzzing.h"
#include "aiservice/providers/OpenAIStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzDecoder<OpenAIStreamDecoder>(data, size);
}
