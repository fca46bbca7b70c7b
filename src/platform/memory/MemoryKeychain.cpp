#include "MemoryKeychain.h"

std::optional<QString> MemoryKeychain::read(const QString& key) const
{
    std::unique_lock lock(m_mutex);
    if (m_readsHeld) {
        ++m_heldReaders;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_readsHeld; });
        --m_heldReaders;
    }
    if (!m_available || !m_items.contains(key))
        return std::nullopt;
    return m_items.value(key);
}

void MemoryKeychain::store(const QString& key, const QString& text)
{
    std::unique_lock lock(m_mutex);
    waitWhileHeld(lock);
    if (!m_available)
        return;
    m_items.insert(key, text);
    m_operations.append(QStringLiteral("store ") + key);
}

void MemoryKeychain::remove(const QString& key)
{
    std::unique_lock lock(m_mutex);
    waitWhileHeld(lock);
    if (!m_available)
        return;
    m_items.remove(key);
    m_operations.append(QStringLiteral("remove ") + key);
}

void MemoryKeychain::setAvailable(bool available)
{
    const std::lock_guard lock(m_mutex);
    m_available = available;
}

void MemoryKeychain::holdWrites()
{
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void MemoryKeychain::releaseWrites()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

void MemoryKeychain::waitUntilWriteIsHeld() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_heldWriters > 0; });
}

void MemoryKeychain::holdReads()
{
    const std::lock_guard lock(m_mutex);
    m_readsHeld = true;
}

void MemoryKeychain::releaseReads()
{
    {
        const std::lock_guard lock(m_mutex);
        m_readsHeld = false;
    }
    m_changed.notify_all();
}

bool MemoryKeychain::waitUntilReadsAreHeld(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this, count] { return m_heldReaders >= count; });
}

void MemoryKeychain::waitWhileHeld(std::unique_lock<std::mutex>& lock)
{
    if (!m_held)
        return;
    ++m_heldWriters;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_held; });
    --m_heldWriters;
}

QStringList MemoryKeychain::operations() const
{
    const std::lock_guard lock(m_mutex);
    return m_operations;
}

QHash<QString, QString> MemoryKeychain::items() const
{
    const std::lock_guard lock(m_mutex);
    return m_items;
}
