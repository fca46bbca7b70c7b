#pragma once

#include "platform/Keychain.h"
#include "platform/memory/MemoryHold.h"

#include <QHash>
#include <chrono>
#include <mutex>

// Items in memory. Thread-safe. Stores can be held back to show what waits on them, and the whole
// store can be made unavailable (reads give nothing, writes are dropped).
class MemoryKeychain : public Keychain
{
public:
    std::optional<QString> read(const QString& key) const override;
    void store(const QString& key, const QString& text) override;
    void remove(const QString& key) override;
    void cancelPendingCalls() override;

    void setAvailable(bool available);
    // While held, store and remove block (on the caller's thread) until released or cancelled.
    void holdWrites();
    void releaseWrites();
    // Blocks until a write is waiting on the hold; false when none is within the timeout.
    [[nodiscard]] bool waitUntilWriteIsHeld(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // While held, read blocks (on the caller's thread) until released.
    void holdReads();
    void releaseReads();
    // Blocks until that many reads are waiting on the hold at the same time; false when they are not
    // within the timeout.
    [[nodiscard]] bool waitUntilReadsAreHeld(int count,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // What reached the store, in order: "store key" / "remove key" (no texts: they are secrets).
    QStringList operations() const;
    QHash<QString, QString> items() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_items;
    QStringList m_operations;
    bool m_available = true;
    MemoryHold m_writeHold;
    mutable MemoryHold m_readHold;
};
