#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcAIService)
Q_DECLARE_LOGGING_CATEGORY(lcAccessibility)
Q_DECLARE_LOGGING_CATEGORY(lcAutocomplete)
Q_DECLARE_LOGGING_CATEGORY(lcPrompt)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace Log {

// The system's own log lines go out through here, exactly as given, one line each.
void line(const QLoggingCategory& category, const QString& text);

// Problems of our own platform layer that the user should see once (no keyring, key taken ...).
void warning(const QLoggingCategory& category, const QString& text);

} // namespace Log
