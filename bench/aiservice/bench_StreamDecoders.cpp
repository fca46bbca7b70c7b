#include "aiservice/providers/AnthropicStreamDecoder.h"
#include "aiservice/providers/GeminiStreamDecoder.h"
#include "aiservice/providers/OllamaStreamDecoder.h"
#include "aiservice/providers/OpenAIStreamDecoder.h"
#include "support/BenchmarkMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype megabyte = 1 << 20;

// Answer pieces as models send them: a few words, some accents, an emoji, the odd brace and quote.
QString piece(int i)
{
    static const QStringList words{QStringLiteral(" the"),
                                   QStringLiteral(" naïve"),
                                   QStringLiteral(" café"),
                                   QStringLiteral(" {\"x\": 1}"),
                                   QStringLiteral(" 🙂"),
                                   QStringLiteral(" data:"),
                                   QStringLiteral(" résumé\n")};
    return words[i % words.size()] + words[(i * 7 + 3) % words.size()];
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray repeatToMegabyte(const std::function<QByteArray(int)>& event, const QByteArray& tail = {})
{
    QByteArray transcript;
    for (int i = 0; transcript.size() < megabyte; ++i)
        transcript += event(i);
    return transcript + tail;
}

QByteArray openAITranscript()
{
    return repeatToMegabyte(
        [](int i) -> QByteArray {
            return "data: "
                + json({{"id", "chatcmpl-9TfQ1kSx0eCe2vVv6ZsJZc6pBLSi3"},
                        {"object", "chat.completion.chunk"},
                        {"created", 1716801436},
                        {"model", "gpt-4o-2024-05-13"},
                        {"system_fingerprint", "fp_43dfabdef1"},
                        {"choices",
                         QJsonArray{QJsonObject{{"index", 0},
                                                {"delta", QJsonObject{{"content", piece(i)}}},
                                                {"logprobs", QJsonValue()},
                                                {"finish_reason", QJsonValue()}}}}})
                + "\n\n";
        },
        "data: [DONE]\n\n");
}

QByteArray anthropicTranscript()
{
    return repeatToMegabyte([](int i) -> QByteArray {
        return "event: content_block_delta\ndata: "
            + json({{"type", "content_block_delta"},
                    {"index", 0},
                    {"delta", QJsonObject{{"type", "text_delta"}, {"text", piece(i)}}}})
            + "\n\n";
    });
}

QByteArray geminiTranscript()
{
    return repeatToMegabyte([](int i) -> QByteArray {
        const QJsonArray ratings{QJsonObject{{"category", "HARM_CATEGORY_HATE_SPEECH"}, {"probability", "NEGLIGIBLE"}}};
        return "data: "
            + json({{"candidates",
                     QJsonArray{QJsonObject{
                         {"content",
                          QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", piece(i)}}}}, {"role", "model"}}},
                         {"index", 0},
                         {"safetyRatings", ratings}}}},
                    {"usageMetadata", QJsonObject{{"promptTokenCount", 9}, {"totalTokenCount", 10 + i}}}})
            + "\r\n\r\n";
    });
}

QByteArray ollamaTranscript()
{
    return repeatToMegabyte([](int i) -> QByteArray {
        return json({{"model", "llama3"},
                     {"created_at", "2024-05-21T14:03:11.246591Z"},
                     {"message", QJsonObject{{"role", "assistant"}, {"content", piece(i)}}},
                     {"done", false}})
            + "\n";
    });
}

template <typename Decoder>
void decode(benchmark::State& state, const QByteArray& transcript, qsizetype pieceSize)
{
    std::size_t elements = 0;
    const ExchangeDecoder::Yield yield = [&](StreamElement&&) {
        ++elements;
        return true;
    };
    for (auto _ : state) {
        Decoder decoder;
        decoder.setStatus(200);
        for (qsizetype at = 0; at < transcript.size(); at += pieceSize) {
            if (decoder.feed(QByteArrayView(transcript).sliced(at, std::min(pieceSize, transcript.size() - at)), yield))
                state.SkipWithError("decoding failed");
        }
        if (decoder.finish(std::nullopt, yield))
            state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * transcript.size());
    state.counters["elements"] = benchmark::Counter(double(elements) / double(state.iterations()));
}

template <typename Decoder>
void registerProvider(const char* name, const QByteArray& transcript)
{
    benchmark::RegisterBenchmark((std::string(name) + "/1MB/cut64").c_str(), [transcript](benchmark::State& state) {
        decode<Decoder>(state, transcript, 64);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/1MB/whole").c_str(), [transcript](benchmark::State& state) {
        decode<Decoder>(state, transcript, transcript.size());
    })->Unit(benchmark::kMillisecond);
}

// One reply that is a single huge object (or event): the scan must resume where it stopped, or every
// 64-byte piece would rescan all that came before and the time would grow with the square of the size.
void ollamaOneObject(benchmark::State& state)
{
    const QString content(qsizetype(state.range(0)), QLatin1Char('}'));
    const QByteArray object = json({{"model", "llama3"},
                                    {"created_at", "2024-05-21T14:03:11Z"},
                                    {"message", QJsonObject{{"role", "assistant"}, {"content", content}}},
                                    {"done", true}});
    decode<OllamaStreamDecoder>(state, object, 64);
    state.SetComplexityN(state.range(0));
}

void openAIOneEvent(benchmark::State& state)
{
    const QString content(qsizetype(state.range(0)), QLatin1Char('x'));
    const QByteArray event = "data: "
        + json({{"id", "c"},
                {"object", "chat.completion.chunk"},
                {"created", 1},
                {"model", "gpt-4o"},
                {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", content}}}}}}})
        + "\n\n";
    decode<OpenAIStreamDecoder>(state, event, 64);
    state.SetComplexityN(state.range(0));
}

} // namespace

int main(int argc, char** argv)
{
    registerProvider<OpenAIStreamDecoder>("OpenAI", openAITranscript());
    registerProvider<AnthropicStreamDecoder>("Anthropic", anthropicTranscript());
    registerProvider<GeminiStreamDecoder>("Gemini", geminiTranscript());
    registerProvider<OllamaStreamDecoder>("Ollama", ollamaTranscript());
    benchmark::RegisterBenchmark("Ollama/oneObject/cut64", ollamaOneObject)
        ->RangeMultiplier(4)
        ->Range(256 << 10, 4 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenAI/oneEvent/cut64", openAIOneEvent)
        ->RangeMultiplier(4)
        ->Range(256 << 10, 4 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv);
}
