#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <memory>

class QThreadPool;

// One keychain item under a fixed key. Reads run on the caller's thread and wait only for pending
// writes of this same item; writes return at once and run, in order, on the item's own worker. Reads
// of one item that meet no pending write run side by side; other items never wait on this one.
// Destruction waits until every write submitted before it is stored.
class KeychainStorage
{
public:
    explicit KeychainStorage(QString key);
    ~KeychainStorage();
    KeychainStorage(const KeychainStorage&) = delete;
    KeychainStorage& operator=(const KeychainStorage&) = delete;

    const QString& key() const;
    // The item's text, or the empty text when there is none or it cannot be read.
    QString wrappedValue() const;
    // Stores the text, or removes the item when the text is empty (a text of spaces is stored as it is).
    void setWrappedValue(QString value) const;

    // Blocks until every write submitted so far has reached the keychain.
    void waitForPendingWrites() const;
    // As waitForPendingWrites, until the deadline at the latest; false when a write had not ended by then.
    bool waitForPendingWrites(QDeadlineTimer deadline) const;
    // The application is quitting: the write waiting is dropped and the one running is ended (its keychain's
    // calls are cancelled), and no write starts any more; returns once the worker has stopped.
    void abandonPendingWrites() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_worker;
};
