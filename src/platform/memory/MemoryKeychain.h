#pragma once

#include "platform/Keychain.h"

#include <QHash>
#include <condition_variable>
#include <mutex>

// Items in memory. Thread-safe. Stores can be held back to show what waits on them, and the whole
// store can be made unavailable (reads give nothing, writes are dropped).
class MemoryKeychain : public Keychain
{
public:
    std::optional<QString> read(const QString& key) const override;
    void store(const QString& key, const QString& text) override;
    void remove(const QString& key) override;

    void setAvailable(bool available);
    // While held, store and remove block (on the caller's thread) until released.
    void holdWrites();
    void releaseWrites();
    // Blocks until a write is waiting on the hold.
    void waitUntilWriteIsHeld() const;

    // What reached the store, in order: "store key" / "remove key" (no texts: they are secrets).
    QStringList operations() const;
    QHash<QString, QString> items() const;

private:
    void waitWhileHeld(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QHash<QString, QString> m_items;
    QStringList m_operations;
    bool m_available = true;
    bool m_held = false;
    int m_heldWriters = 0;
};
