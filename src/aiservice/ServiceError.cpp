#include "aiservice/ServiceError.h"

namespace {

QString openAIDescription(const ProviderError& error)
{
    const auto* object = std::get_if<OpenAIErrorObject>(&error);
    if (!object)
        return QStringLiteral("Unreachable");
    if (object->code == QStringLiteral("invalid_api_key"))
        return QStringLiteral("Invalid API Key");
    if (object->code == QStringLiteral("insufficient_quota"))
        return QStringLiteral("Insufficient Quota");
    return QStringLiteral("An OpenAI error occurred");
}

QString anthropicDescription(const ProviderError& error)
{
    const auto* own = std::get_if<AnthropicError>(&error);
    if (!own)
        return QStringLiteral("Unreachable");
    if (own->kind == AnthropicError::Kind::unsuccessfulResponse
        && own->description.contains(QStringLiteral("x-api-key"), Qt::CaseSensitive))
        return QStringLiteral("Invalid API Key");
    return QStringLiteral("An Anthropic error occurred");
}

QString geminiDescription(const ProviderError& error)
{
    const auto* own = std::get_if<GeminiError>(&error);
    if (!own)
        return QStringLiteral("Unreachable");
    switch (own->kind) {
    case GeminiError::Kind::invalidAPIKey:
        return QStringLiteral("Invalid API Key");
    case GeminiError::Kind::internalError:
        return QStringLiteral("An internal error occurred");
    case GeminiError::Kind::promptBlocked:
    case GeminiError::Kind::responseStoppedEarly:
    case GeminiError::Kind::unsupportedUserLocation:
    case GeminiError::Kind::promptImageContentError:
        break;
    }
    return QStringLiteral("A Gemini error occurred");
}

} // namespace

QString ServiceError::VendorError::errorDescription() const
{
    switch (provider) {
    case Case::openAI:
        return openAIDescription(error);
    case Case::anthropic:
        return anthropicDescription(error);
    case Case::gemini:
        return geminiDescription(error);
    case Case::ollama:
        break;
    }
    return QStringLiteral("Unreachable");
}

ServiceError::ServiceError(Case kind, std::optional<VendorError> vendor)
    : m_case(kind)
    , m_vendor(std::move(vendor))
{ }

ServiceError ServiceError::vendorError(VendorError error)
{
    return ServiceError(Case::vendorError, std::move(error));
}

ServiceError ServiceError::vendorError(VendorError::Case provider, ProviderError error)
{
    return vendorError(VendorError{provider, std::move(error)});
}

ServiceError ServiceError::messageNotAvailable()
{
    return ServiceError(Case::messageNotAvailable, std::nullopt);
}

ServiceError ServiceError::missingAPIKey()
{
    return ServiceError(Case::missingAPIKey, std::nullopt);
}

ServiceError ServiceError::missingServerURL()
{
    return ServiceError(Case::missingServerURL, std::nullopt);
}

QString ServiceError::errorDescription() const
{
    switch (m_case) {
    case Case::missingAPIKey:
        return QStringLiteral("Missing API Key");
    case Case::missingServerURL:
        return QStringLiteral("Missing Server URL");
    case Case::messageNotAvailable:
        return QStringLiteral("Message not available");
    case Case::vendorError:
        break;
    }
    return m_vendor ? m_vendor->errorDescription() : QStringLiteral("Unreachable");
}
