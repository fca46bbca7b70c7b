#pragma once

#include "KeychainStorage.h"
#include "settings/AIProvider.h"

#include <QDeadlineTimer>
#include <QString>
#include <chrono>

// The settings: eleven values in the user defaults (key = property name) and four API keys in the
// keychain (item key = property name). Nothing is cached: each read goes to the store at that moment,
// and a read returns the setting's default while the key holds nothing of the right type; defaults are
// never written. Keychain writes return at once (see KeychainStorage).
class Defaults
{
public:
    static Defaults& shared();

    // For shared() (and harnesses that touch no API key): another instance has keychain queues of its
    // own, so a read through it does not wait for a write through the shared one.
    Defaults();
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // Stored as the raw value text; a text that names no provider reads as openAI.
    AIProvider activeAIProvider() const;
    void setActiveAIProvider(AIProvider value);
    QString openAISelectedModel() const;
    void setOpenAISelectedModel(QString value);
    QString anthropicSelectedModel() const;
    void setAnthropicSelectedModel(QString value);
    QString geminiSelectedModel() const;
    void setGeminiSelectedModel(QString value);
    QString ollamaSelectedModel() const;
    void setOllamaSelectedModel(QString value);
    QString ollamaServerURL() const;
    void setOllamaServerURL(QString value);
    bool autoCompleteEnabled() const;
    void setAutoCompleteEnabled(bool value);
    bool autoInsertInAppEnabled() const;
    void setAutoInsertInAppEnabled(bool value);
    bool shortcutReminderEnabled() const;
    void setShortcutReminderEnabled(bool value);
    bool hasOnboardingFlowCompletedOnce() const;
    void setHasOnboardingFlowCompletedOnce(bool value);
    bool crashReportingEnabled() const;
    void setCrashReportingEnabled(bool value);

    // Empty text when absent; storing the empty text removes the item.
    QString openAIAPIKey() const;
    void setOpenAIAPIKey(QString value);
    QString ollamaAPIKey() const;
    void setOllamaAPIKey(QString value);
    QString anthropicAPIKey() const;
    void setAnthropicAPIKey(QString value);
    QString geminiAPIKey() const;
    void setGeminiAPIKey(QString value);

    // Blocks until every keychain write made so far is stored.
    void waitForPendingKeychainWrites() const;
    // The application is quitting: waits for the keychain writes made so far until the deadline, logs the
    // name of each key whose write had not ended by then, and ends those writes and every other keychain
    // call. Runs by itself when the application object goes.
    void finishKeychainWrites(QDeadlineTimer deadline) const;
    // A quit takes 2 s at most, counted from its start: the keychain writes get the first half, closing the
    // windows, joining the workers and the connections and the process's exit the other.
    static constexpr std::chrono::milliseconds keychainQuitBound{1000};

private:
    KeychainStorage m_openAIAPIKey;
    KeychainStorage m_ollamaAPIKey;
    KeychainStorage m_anthropicAPIKey;
    KeychainStorage m_geminiAPIKey;
};
