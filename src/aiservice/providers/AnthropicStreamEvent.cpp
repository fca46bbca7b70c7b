#include "aiservice/providers/AnthropicStreamEvent.h"

using namespace JsonDecoding;

std::optional<QString> AnthropicStreamEvent::answerText() const
{
    if (!delta)
        return std::nullopt;
    return delta->text;
}

Decoded<AnthropicStreamEvent> AnthropicStreamEvent::decode(QByteArrayView json)
{
    try {
        const QJsonObject object = parseObject(json);
        AnthropicStreamEvent event;
        event.type = requiredString(object, QLatin1StringView("type"));
        event.index = optionalInteger(object, QLatin1StringView("index"));
        if (const auto block = optionalObject(object, QLatin1StringView("content_block"))) {
            // A tool_use block carries no "text"; treating it as missing data would end a valid stream.
            event.contentBlock = ContentBlock{requiredString(*block, QLatin1StringView("type")),
                                              optionalString(*block, QLatin1StringView("text")).value_or(QString())};
        }
        if (const auto messageObject = optionalObject(object, QLatin1StringView("message"))) {
            Message message;
            message.id = requiredString(*messageObject, QLatin1StringView("id"));
            message.type = requiredString(*messageObject, QLatin1StringView("type"));
            message.model = requiredString(*messageObject, QLatin1StringView("model"));
            message.role = requiredString(*messageObject, QLatin1StringView("role"));
            message.content = arrayOrEmpty(*messageObject, QLatin1StringView("content"));
            const QJsonObject usage = requiredObject(*messageObject, QLatin1StringView("usage"));
            message.usage.inputTokens = requiredInteger(usage, QLatin1StringView("input_tokens"));
            message.usage.outputTokens = requiredInteger(usage, QLatin1StringView("output_tokens"));
            message.stopReason = optionalString(*messageObject, QLatin1StringView("stop_reason"));
            message.stopSequence = optionalString(*messageObject, QLatin1StringView("stop_sequence"));
            event.message = std::move(message);
        }
        if (const auto deltaObject = optionalObject(object, QLatin1StringView("delta"))) {
            Delta delta;
            delta.type = optionalString(*deltaObject, QLatin1StringView("type"));
            delta.text = optionalString(*deltaObject, QLatin1StringView("text"));
            delta.stopReason = optionalString(*deltaObject, QLatin1StringView("stop_reason"));
            delta.stopSequence = optionalString(*deltaObject, QLatin1StringView("stop_sequence"));
            event.delta = std::move(delta);
        }
        if (const auto errorObject = optionalObject(object, QLatin1StringView("error"))) {
            event.error = Error{optionalString(*errorObject, QLatin1StringView("type")),
                                optionalString(*errorObject, QLatin1StringView("message"))};
        }
        return event;
    } catch (const Failure& failure) {
        return failure.error;
    }
}

std::optional<QString> decodeAnthropicErrorMessage(QByteArrayView json)
{
    try {
        const QJsonObject object = parseObject(json);
        requiredString(object, QLatin1StringView("type"));
        const QJsonObject error = requiredObject(object, QLatin1StringView("error"));
        requiredString(error, QLatin1StringView("type"));
        return requiredString(error, QLatin1StringView("message"));
    } catch (const Failure&) {
        return std::nullopt;
    }
}
