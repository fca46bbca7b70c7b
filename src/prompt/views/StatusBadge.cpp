#include "prompt/views/StatusBadge.h"

std::optional<StatusBadge> StatusBadge::forIndicator(const std::optional<PromptViewModel::ActionIndicator>& indicator)
{
    if (!indicator)
        return std::nullopt;
    switch (indicator->kind()) {
    case PromptViewModel::ActionIndicator::Kind::copied:
        return StatusBadge{QStringLiteral("clipboard"), QStringLiteral("Copied"), SystemColor::systemGreen, 4};
    case PromptViewModel::ActionIndicator::Kind::canceled:
        return StatusBadge{QStringLiteral("info.circle"), QStringLiteral("Canceled"), SystemColor::systemGray, 2};
    case PromptViewModel::ActionIndicator::Kind::error:
        break;
    }
    const ServiceError* error = indicator->serviceError();
    if (!error)
        return std::nullopt;
    return StatusBadge{
        QStringLiteral("exclamationmark.triangle"), error->errorDescription(), SystemColor::systemRed, 2};
}
