#pragma once

#include <QList>
#include <QString>
#include <optional>

// The provider choice, persisted and shown by its raw value.
enum class AIProvider
{
    anthropic,
    ollama,
    openAI,
    gemini,
};

namespace AIProviders {

inline const QList<AIProvider>& allCases()
{
    static const QList<AIProvider> cases{
        AIProvider::anthropic, AIProvider::ollama, AIProvider::openAI, AIProvider::gemini};
    return cases;
}

inline QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::anthropic:
        return QStringLiteral("Anthropic");
    case AIProvider::ollama:
        return QStringLiteral("Ollama");
    case AIProvider::openAI:
        return QStringLiteral("OpenAI");
    case AIProvider::gemini:
        return QStringLiteral("Gemini");
    }
    return {};
}

// Exact, case-sensitive match of the four raw values; anything else names no provider.
inline std::optional<AIProvider> fromRawValue(const QString& raw)
{
    for (const AIProvider provider : allCases()) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

} // namespace AIProviders
