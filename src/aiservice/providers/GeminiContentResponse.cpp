#include "aiservice/providers/GeminiContentResponse.h"

#include <QStringList>

using namespace JsonDecoding;

namespace {

QList<GeminiContentResponse::SafetyRating> safetyRatings(const QJsonObject& object)
{
    QList<GeminiContentResponse::SafetyRating> ratings;
    for (const QJsonValue& value : arrayOrEmpty(object, QLatin1StringView("safetyRatings"))) {
        const QJsonObject rating = objectElement(value, QLatin1StringView("safetyRatings"));
        ratings.append({requiredString(rating, QLatin1StringView("category")),
                        requiredString(rating, QLatin1StringView("probability")),
                        rating.value(QLatin1StringView("blocked")).toBool(false)});
    }
    return ratings;
}

GeminiContentResponse::Content content(const QJsonObject& object)
{
    GeminiContentResponse::Content content;
    content.role = optionalString(object, QLatin1StringView("role"));
    for (const QJsonValue& value : arrayOrEmpty(object, QLatin1StringView("parts"))) {
        const QJsonObject partObject = objectElement(value, QLatin1StringView("parts"));
        GeminiContentResponse::Part part;
        part.text = optionalString(partObject, QLatin1StringView("text"));
        if (!part.text)
            part.other = partObject;
        content.parts.append(std::move(part));
    }
    return content;
}

} // namespace

std::optional<QString> GeminiContentResponse::answerText() const
{
    if (candidates.isEmpty())
        return std::nullopt;
    QStringList texts;
    for (const Part& part : candidates.first().content.parts) {
        if (part.text)
            texts.append(*part.text);
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char(' '));
}

Decoded<GeminiContentResponse> GeminiContentResponse::decode(QByteArrayView json)
{
    try {
        const QJsonObject object = parseObject(json);
        GeminiContentResponse response;
        for (const QJsonValue& value : arrayOrEmpty(object, QLatin1StringView("candidates"))) {
            const QJsonObject candidateObject = objectElement(value, QLatin1StringView("candidates"));
            Candidate candidate;
            // A candidate stopped for safety comes without content.
            if (const auto contentObject = optionalObject(candidateObject, QLatin1StringView("content")))
                candidate.content = content(*contentObject);
            candidate.safetyRatings = safetyRatings(candidateObject);
            candidate.finishReason = optionalString(candidateObject, QLatin1StringView("finishReason"));
            candidate.citationMetadata = optionalObject(candidateObject, QLatin1StringView("citationMetadata"));
            response.candidates.append(std::move(candidate));
        }
        if (const auto feedback = optionalObject(object, QLatin1StringView("promptFeedback"))) {
            response.promptFeedback =
                PromptFeedback{optionalString(*feedback, QLatin1StringView("blockReason")), safetyRatings(*feedback)};
        }
        response.usageMetadata = optionalObject(object, QLatin1StringView("usageMetadata"));
        return response;
    } catch (const Failure& failure) {
        return failure.error;
    }
}

Decoded<GeminiErrorObject> decodeGeminiErrorObject(QByteArrayView json)
{
    try {
        const QJsonObject error = requiredObject(parseObject(json), QLatin1StringView("error"));
        GeminiErrorObject object;
        object.code = int(requiredInteger(error, QLatin1StringView("code")));
        object.message = requiredString(error, QLatin1StringView("message"));
        object.status = requiredString(error, QLatin1StringView("status"));
        for (const QJsonValue& value : arrayOrEmpty(error, QLatin1StringView("details"))) {
            const QJsonObject detail = objectElement(value, QLatin1StringView("details"));
            object.details.append({requiredString(detail, QLatin1StringView("@type")),
                                   optionalString(detail, QLatin1StringView("reason")),
                                   optionalString(detail, QLatin1StringView("domain"))});
        }
        return object;
    } catch (const Failure& failure) {
        return failure.error;
    }
}
