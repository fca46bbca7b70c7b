#pragma once

#include "Defaults.h"

#include <functional>

// A setting of Defaults named by its getter and setter.
template <typename Value>
struct KeyPath
{
    Value (Defaults::*get)() const;
    void (Defaults::*set)(Value);
};

namespace DefaultsKeyPath {

inline constexpr KeyPath<AIProvider> activeAIProvider{&Defaults::activeAIProvider, &Defaults::setActiveAIProvider};
inline constexpr KeyPath<QString> openAISelectedModel{&Defaults::openAISelectedModel,
                                                      &Defaults::setOpenAISelectedModel};
inline constexpr KeyPath<QString> anthropicSelectedModel{&Defaults::anthropicSelectedModel,
                                                         &Defaults::setAnthropicSelectedModel};
inline constexpr KeyPath<QString> geminiSelectedModel{&Defaults::geminiSelectedModel,
                                                      &Defaults::setGeminiSelectedModel};
inline constexpr KeyPath<QString> ollamaSelectedModel{&Defaults::ollamaSelectedModel,
                                                      &Defaults::setOllamaSelectedModel};
// The setting that holds the model chosen for provider; anthropic's for any value outside the four.
constexpr KeyPath<QString> selectedModel(AIProvider provider)
{
    switch (provider) {
    case AIProvider::ollama:
        return ollamaSelectedModel;
    case AIProvider::openAI:
        return openAISelectedModel;
    case AIProvider::gemini:
        return geminiSelectedModel;
    case AIProvider::anthropic:
        break;
    }
    return anthropicSelectedModel;
}
inline constexpr KeyPath<QString> ollamaServerURL{&Defaults::ollamaServerURL, &Defaults::setOllamaServerURL};
inline constexpr KeyPath<bool> autoCompleteEnabled{&Defaults::autoCompleteEnabled, &Defaults::setAutoCompleteEnabled};
inline constexpr KeyPath<bool> autoInsertInAppEnabled{&Defaults::autoInsertInAppEnabled,
                                                      &Defaults::setAutoInsertInAppEnabled};
inline constexpr KeyPath<bool> shortcutReminderEnabled{&Defaults::shortcutReminderEnabled,
                                                       &Defaults::setShortcutReminderEnabled};
inline constexpr KeyPath<bool> hasOnboardingFlowCompletedOnce{&Defaults::hasOnboardingFlowCompletedOnce,
                                                              &Defaults::setHasOnboardingFlowCompletedOnce};
inline constexpr KeyPath<bool> crashReportingEnabled{&Defaults::crashReportingEnabled,
                                                     &Defaults::setCrashReportingEnabled};
inline constexpr KeyPath<QString> openAIAPIKey{&Defaults::openAIAPIKey, &Defaults::setOpenAIAPIKey};
inline constexpr KeyPath<QString> ollamaAPIKey{&Defaults::ollamaAPIKey, &Defaults::setOllamaAPIKey};
inline constexpr KeyPath<QString> anthropicAPIKey{&Defaults::anthropicAPIKey, &Defaults::setAnthropicAPIKey};
inline constexpr KeyPath<QString> geminiAPIKey{&Defaults::geminiAPIKey, &Defaults::setGeminiAPIKey};

} // namespace DefaultsKeyPath

// The wrapper through which a consumer reads and writes one setting of Defaults::shared() at the
// moment of use. Holding one caches nothing and is notified of nothing.
template <typename Value>
class Default
{
public:
    // The two-way binding a settings control or key field writes through at each edit.
    struct Binding
    {
        std::function<Value()> get;
        std::function<void(Value)> set;
    };

    explicit Default(KeyPath<Value> keyPath)
        : m_defaults(&Defaults::shared())
        , m_keyPath(keyPath)
    { }

    Value wrappedValue() const { return (m_defaults->*m_keyPath.get)(); }
    void setWrappedValue(Value value) const { (m_defaults->*m_keyPath.set)(std::move(value)); }

    Binding projectedValue() const
    {
        const Default wrapper = *this;
        return Binding{[wrapper] { return wrapper.wrappedValue(); },
                       [wrapper](Value value) { wrapper.setWrappedValue(std::move(value)); }};
    }

private:
    Defaults* m_defaults;
    KeyPath<Value> m_keyPath;
};
