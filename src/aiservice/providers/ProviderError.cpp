#include "aiservice/providers/ProviderError.h"

namespace {

template <class... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

QString describe(const ProviderError& error)
{
    return std::visit(
        Overloaded{
            [](const TransportError& e) {
                return QStringLiteral("transport error %1 (HTTP %2): %3")
                    .arg(e.code)
                    .arg(e.httpStatus)
                    .arg(e.description);
            },
            [](const DecodingError& e) { return QStringLiteral("decoding error: %1").arg(e.description); },
            [](const OpenAIErrorObject& e) {
                return QStringLiteral("OpenAI error %1: %2").arg(e.code.value_or(QStringLiteral("-")), e.message);
            },
            [](const AnthropicError& e) {
                return QStringLiteral("Anthropic error %1: %2").arg(int(e.kind)).arg(e.description);
            },
            [](const GeminiError& e) {
                return QStringLiteral("Gemini error %1: %2").arg(int(e.kind)).arg(e.description);
            },
        },
        error);
}
