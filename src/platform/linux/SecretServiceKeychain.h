#pragma once

#include "platform/Keychain.h"

#include <atomic>
#include <chrono>

// Password items in the Secret Service (gnome-keyring, KWallet) through libsecret: one schema, the
// attribute "service" holding the application's identifier and "key" the item key, stored in the
// default collection. Always the Secret Service itself on the session bus, never libsecret's own file
// store (which its password functions switch to when the environment asks). There is no fallback of
// any kind: when no Secret Service answers, reads give nothing and writes are dropped, with one warning
// per kind of trouble for the whole process. A read gives up after the answer timeout (a hung or
// slowly starting daemon would otherwise hold it for the bus's 25 s) and reads as no item.
class SecretServiceKeychain : public Keychain
{
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};

    // The service is the application's bundle identifier, or the empty text when it has none.
    explicit SecretServiceKeychain(QString service, std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);

    std::optional<QString> read(const QString& key) const override;
    void store(const QString& key, const QString& text) override;
    void remove(const QString& key) override;

private:
    enum Trouble : int
    {
        unreachable = 1,
        locked = 2,
        noDefaultCollection = 4,
        writeFailed = 8,
        notText = 16,
        noAnswer = 32,
    };

    // A lookup that finds nothing cannot tell "no item" from "cannot read" (a locked collection, a
    // missing daemon answer with NULL and no error); this looks at the service to say which, warns once
    // per kind, and is true when the service cannot be used at all.
    bool diagnoseUnusableService() const;
    void warnOnce(Trouble trouble, const QString& text) const;

    const QByteArray m_service;
    const std::chrono::milliseconds m_answerTimeout;
    mutable std::atomic<int> m_warned{0};
};
