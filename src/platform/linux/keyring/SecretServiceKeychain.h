#pragma once

#include "platform/Keychain.h"

#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <gio/gio.h>
#include <mutex>

// Password items in the Secret Service (gnome-keyring, KWallet) through libsecret: one schema, the
// attribute "service" holding the application's identifier and "key" the item key, stored in the
// default collection. Always the Secret Service itself on the session bus, never libsecret's own file
// store (which its password functions switch to when the environment asks). There is no fallback of
// any kind: when no Secret Service answers, reads give nothing and writes are dropped, with one warning
// per kind of trouble for the whole process. Every call gives up after the answer timeout (a hung or
// slowly starting daemon would otherwise hold it for the bus's 25 s): a read then reads as no item, a
// write is dropped.
class SecretServiceKeychain : public Keychain
{
public:
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{5000};

    // The service is the application's bundle identifier, or the empty text when it has none.
    explicit SecretServiceKeychain(QString service, std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    ~SecretServiceKeychain() override;

    std::optional<QString> read(const QString& key) const override;
    void store(const QString& key, const QString& text) override;
    void remove(const QString& key) override;
    void cancelPendingCalls() override;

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
    void warnNoAnswer() const;
    bool cancelled() const;

    // Starts a libsecret asynchronous call with the cancellable and the callback's data given.
    using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
    // Runs the call to its end on this thread, within the answer timeout; false when it was cancelled (timed
    // out, or the calls were cancelled) or was never started because they were.
    bool callWithin(const Start& start, const std::function<void(GAsyncResult*)>& finish) const;

    const QByteArray m_service;
    const std::chrono::milliseconds m_answerTimeout;
    mutable std::atomic<int> m_warned{0};
    mutable std::mutex m_callsMutex;
    mutable QSet<GCancellable*> m_calls;
    bool m_cancelled = false;
};
