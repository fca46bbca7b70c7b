#include "Log.h"

Q_LOGGING_CATEGORY(lcSettings, "tavolinai.settings")
Q_LOGGING_CATEGORY(lcAIService, "tavolinai.aiservice")
Q_LOGGING_CATEGORY(lcAccessibility, "tavolinai.accessibility")
Q_LOGGING_CATEGORY(lcAutocomplete, "tavolinai.autocomplete")
Q_LOGGING_CATEGORY(lcPrompt, "tavolinai.prompt")
Q_LOGGING_CATEGORY(lcUi, "tavolinai.ui")
Q_LOGGING_CATEGORY(lcApp, "tavolinai.app")
Q_LOGGING_CATEGORY(lcPlatform, "tavolinai.platform")

namespace Log {

void line(const QLoggingCategory& category, const QString& text)
{
    if (category.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << text;
}

void warning(const QLoggingCategory& category, const QString& text)
{
    if (category.isWarningEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << text;
}

} // namespace Log
