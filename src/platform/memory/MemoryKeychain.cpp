#include "MemoryKeychain.h"

std::optional<QString> MemoryKeychain::read(const QString& key) const
{
    if (!m_readHold.pass())
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    if (!m_available || !m_items.contains(key))
        return std::nullopt;
    return m_items.value(key);
}

void MemoryKeychain::store(const QString& key, const QString& text)
{
    if (!m_writeHold.pass())
        return;
    const std::lock_guard lock(m_mutex);
    if (!m_available)
        return;
    m_items.insert(key, text);
    m_operations.append(QStringLiteral("store ") + key);
}

void MemoryKeychain::remove(const QString& key)
{
    if (!m_writeHold.pass())
        return;
    const std::lock_guard lock(m_mutex);
    if (!m_available)
        return;
    m_items.remove(key);
    m_operations.append(QStringLiteral("remove ") + key);
}

void MemoryKeychain::cancelPendingCalls()
{
    m_writeHold.abandon();
    m_readHold.abandon();
}

void MemoryKeychain::setAvailable(bool available)
{
    const std::lock_guard lock(m_mutex);
    m_available = available;
}

void MemoryKeychain::holdWrites()
{
    m_writeHold.hold();
}

void MemoryKeychain::releaseWrites()
{
    m_writeHold.release();
}

bool MemoryKeychain::waitUntilWriteIsHeld(std::chrono::milliseconds timeout) const
{
    return m_writeHold.waitUntilWaiting(1, timeout);
}

void MemoryKeychain::holdReads()
{
    m_readHold.hold();
}

void MemoryKeychain::releaseReads()
{
    m_readHold.release();
}

bool MemoryKeychain::waitUntilReadsAreHeld(int count, std::chrono::milliseconds timeout) const
{
    return m_readHold.waitUntilWaiting(count, timeout);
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
