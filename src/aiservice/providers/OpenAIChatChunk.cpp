#include "aiservice/providers/OpenAIChatChunk.h"

using namespace JsonDecoding;

std::optional<QString> OpenAIChatChunk::answerText() const
{
    if (choices.isEmpty())
        return std::nullopt;
    return choices.first().delta.content;
}

OpenAIChatChunk OpenAIChatChunk::fromJson(const QJsonObject& object)
{
    OpenAIChatChunk chunk;
    chunk.id = requiredString(object, QLatin1StringView("id"));
    chunk.object = requiredString(object, QLatin1StringView("object"));
    chunk.created = requiredNumber(object, QLatin1StringView("created"));
    chunk.model = requiredString(object, QLatin1StringView("model"));
    const QJsonArray choices = requiredArray(object, QLatin1StringView("choices"));
    chunk.choices.reserve(choices.size());
    for (const QJsonValue& value : choices) {
        const QJsonObject choiceObject = objectElement(value, QLatin1StringView("choices"));
        Choice choice;
        choice.index = requiredInteger(choiceObject, QLatin1StringView("index"));
        const QJsonObject delta = requiredObject(choiceObject, QLatin1StringView("delta"));
        choice.delta.content = optionalString(delta, QLatin1StringView("content"));
        choice.delta.role = optionalString(delta, QLatin1StringView("role"));
        choice.delta.toolCalls = optionalArray(delta, QLatin1StringView("tool_calls"));
        choice.finishReason = optionalString(choiceObject, QLatin1StringView("finish_reason"));
        if (has(choiceObject, QLatin1StringView("logprobs")))
            choice.logprobs = choiceObject.value(QLatin1StringView("logprobs"));
        chunk.choices.append(std::move(choice));
    }
    chunk.systemFingerprint = optionalString(object, QLatin1StringView("system_fingerprint"));
    return chunk;
}

Decoded<OpenAIChatChunk> OpenAIChatChunk::decode(QByteArrayView json)
{
    try {
        return fromJson(parseObject(json));
    } catch (const Failure& failure) {
        return failure.error;
    }
}

Decoded<OpenAIErrorObject> decodeOpenAIErrorObject(QByteArrayView json)
{
    try {
        const QJsonObject error = requiredObject(parseObject(json), QLatin1StringView("error"));
        OpenAIErrorObject object;
        object.message = requiredString(error, QLatin1StringView("message"));
        object.type = requiredString(error, QLatin1StringView("type"));
        object.param = optionalString(error, QLatin1StringView("param"));
        object.code = optionalString(error, QLatin1StringView("code"));
        return object;
    } catch (const Failure& failure) {
        return failure.error;
    }
}
