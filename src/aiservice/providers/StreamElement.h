#pragma once

#include "aiservice/providers/AnthropicStreamEvent.h"
#include "aiservice/providers/GeminiContentResponse.h"
#include "aiservice/providers/OllamaChatChunk.h"
#include "aiservice/providers/OpenAIChatChunk.h"

#include <QMetaType>
#include <optional>
#include <variant>

// One decoded element of a provider stream, as the provider sent it.
class StreamElement
{
public:
    using Value = std::variant<OpenAIChatChunk, AnthropicStreamEvent, GeminiContentResponse, OllamaChatChunk>;

    StreamElement() = default;
    StreamElement(Value value)
        : m_value(std::move(value))
    { }

    // The answer text this element carries, if any.
    std::optional<QString> answerText() const
    {
        return std::visit([](const auto& element) { return element.answerText(); }, m_value);
    }

    // The element as the given provider type, or null when it is another provider's.
    template <typename Element>
    const Element* get() const
    {
        return std::get_if<Element>(&m_value);
    }

    const Value& value() const { return m_value; }

private:
    Value m_value;
};

Q_DECLARE_METATYPE(StreamElement)
