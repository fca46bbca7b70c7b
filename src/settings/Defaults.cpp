#include "Defaults.h"

#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

namespace {

QVariant storedObject(const QString& key)
{
    const UserDefaults* userDefaults = Platform::services().userDefaults.get();
    return userDefaults ? userDefaults->object(key) : QVariant();
}

QString stringValue(const QString& key, const QString& defaultValue)
{
    const QVariant stored = storedObject(key);
    return stored.typeId() == QMetaType::QString ? stored.toString() : defaultValue;
}

bool boolValue(const QString& key, bool defaultValue)
{
    const QVariant stored = storedObject(key);
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : defaultValue;
}

void storeString(const QString& key, const QString& value)
{
    if (UserDefaults* userDefaults = Platform::services().userDefaults.get())
        userDefaults->setString(key, value);
}

void storeBool(const QString& key, bool value)
{
    if (UserDefaults* userDefaults = Platform::services().userDefaults.get())
        userDefaults->setBool(key, value);
}

void flushKeychainWritesAtQuit()
{
    Defaults::shared().finishKeychainWrites(QDeadlineTimer(Defaults::keychainQuitBound));
}

} // namespace

Defaults& Defaults::shared()
{
    static Defaults defaults;
    // A key typed just before Quit must reach the keychain; the destructor covers exits without an
    // application object.
    static const bool flushAtQuit = (qAddPostRoutine(flushKeychainWritesAtQuit), true);
    Q_UNUSED(flushAtQuit)
    return defaults;
}

Defaults::Defaults()
    : m_openAIAPIKey(QStringLiteral("openAIAPIKey"))
    , m_ollamaAPIKey(QStringLiteral("ollamaAPIKey"))
    , m_anthropicAPIKey(QStringLiteral("anthropicAPIKey"))
    , m_geminiAPIKey(QStringLiteral("geminiAPIKey"))
{ }

Defaults::~Defaults() = default;

AIProvider Defaults::activeAIProvider() const
{
    const QString raw = stringValue(QStringLiteral("activeAIProvider"), QString());
    return AIProviders::fromRawValue(raw).value_or(AIProvider::openAI);
}

void Defaults::setActiveAIProvider(AIProvider value)
{
    storeString(QStringLiteral("activeAIProvider"), AIProviders::rawValue(value));
}

QString Defaults::openAISelectedModel() const
{
    return stringValue(QStringLiteral("openAISelectedModel"), QStringLiteral("gpt-4o"));
}

void Defaults::setOpenAISelectedModel(QString value)
{
    storeString(QStringLiteral("openAISelectedModel"), value);
}

QString Defaults::anthropicSelectedModel() const
{
    return stringValue(QStringLiteral("anthropicSelectedModel"), QStringLiteral("claude-2.0"));
}

void Defaults::setAnthropicSelectedModel(QString value)
{
    storeString(QStringLiteral("anthropicSelectedModel"), value);
}

QString Defaults::geminiSelectedModel() const
{
    return stringValue(QStringLiteral("geminiSelectedModel"), QStringLiteral("models/gemini-pro"));
}

void Defaults::setGeminiSelectedModel(QString value)
{
    storeString(QStringLiteral("geminiSelectedModel"), value);
}

QString Defaults::ollamaSelectedModel() const
{
    return stringValue(QStringLiteral("ollamaSelectedModel"), QStringLiteral("llama3"));
}

void Defaults::setOllamaSelectedModel(QString value)
{
    storeString(QStringLiteral("ollamaSelectedModel"), value);
}

QString Defaults::ollamaServerURL() const
{
    return stringValue(QStringLiteral("ollamaServerURL"), QStringLiteral("http://localhost:11434"));
}

void Defaults::setOllamaServerURL(QString value)
{
    storeString(QStringLiteral("ollamaServerURL"), value);
}

bool Defaults::autoCompleteEnabled() const
{
    return boolValue(QStringLiteral("autoCompleteEnabled"), true);
}

void Defaults::setAutoCompleteEnabled(bool value)
{
    storeBool(QStringLiteral("autoCompleteEnabled"), value);
}

bool Defaults::autoInsertInAppEnabled() const
{
    return boolValue(QStringLiteral("autoInsertInAppEnabled"), false);
}

void Defaults::setAutoInsertInAppEnabled(bool value)
{
    storeBool(QStringLiteral("autoInsertInAppEnabled"), value);
}

bool Defaults::shortcutReminderEnabled() const
{
    return boolValue(QStringLiteral("shortcutReminderEnabled"), false);
}

void Defaults::setShortcutReminderEnabled(bool value)
{
    storeBool(QStringLiteral("shortcutReminderEnabled"), value);
}

bool Defaults::hasOnboardingFlowCompletedOnce() const
{
    return boolValue(QStringLiteral("hasOnboardingFlowCompletedOnce"), false);
}

void Defaults::setHasOnboardingFlowCompletedOnce(bool value)
{
    storeBool(QStringLiteral("hasOnboardingFlowCompletedOnce"), value);
}

bool Defaults::crashReportingEnabled() const
{
    return boolValue(QStringLiteral("crashReportingEnabled"), true);
}

void Defaults::setCrashReportingEnabled(bool value)
{
    storeBool(QStringLiteral("crashReportingEnabled"), value);
}

QString Defaults::openAIAPIKey() const
{
    return m_openAIAPIKey.wrappedValue();
}

void Defaults::setOpenAIAPIKey(QString value)
{
    m_openAIAPIKey.setWrappedValue(std::move(value));
}

QString Defaults::ollamaAPIKey() const
{
    return m_ollamaAPIKey.wrappedValue();
}

void Defaults::setOllamaAPIKey(QString value)
{
    m_ollamaAPIKey.setWrappedValue(std::move(value));
}

QString Defaults::anthropicAPIKey() const
{
    return m_anthropicAPIKey.wrappedValue();
}

void Defaults::setAnthropicAPIKey(QString value)
{
    m_anthropicAPIKey.setWrappedValue(std::move(value));
}

QString Defaults::geminiAPIKey() const
{
    return m_geminiAPIKey.wrappedValue();
}

void Defaults::setGeminiAPIKey(QString value)
{
    m_geminiAPIKey.setWrappedValue(std::move(value));
}

void Defaults::finishKeychainWrites(QDeadlineTimer deadline) const
{
    const KeychainStorage* const items[] = {&m_openAIAPIKey, &m_ollamaAPIKey, &m_anthropicAPIKey, &m_geminiAPIKey};
    for (const KeychainStorage* storage : items) {
        if (!storage->waitForPendingWrites(deadline)) {
            Log::warning(lcSettings(),
                         QStringLiteral("🔴 Quitting: the keychain did not answer in time; the change to %1 was not "
                                        "saved")
                             .arg(storage->key()));
        }
    }
    for (const KeychainStorage* storage : items)
        storage->abandonPendingWrites();
    if (const std::shared_ptr<Keychain> keychain = Platform::services().keychain)
        keychain->cancelPendingCalls();
}

void Defaults::waitForPendingKeychainWrites() const
{
    m_openAIAPIKey.waitForPendingWrites();
    m_ollamaAPIKey.waitForPendingWrites();
    m_anthropicAPIKey.waitForPendingWrites();
    m_geminiAPIKey.waitForPendingWrites();
}
