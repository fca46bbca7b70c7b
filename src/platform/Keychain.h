#pragma once

#include <QString>
#include <optional>

// The application's own password items, one per key. Calls may come from any thread and may block
// for the duration of the secret store's round trip.
class Keychain
{
public:
    virtual ~Keychain() = default;

    // The item's text; nothing when there is no item, when the store cannot be reached or the data
    // is not valid UTF-8.
    virtual std::optional<QString> read(const QString& key) const = 0;
    // Adds the item or replaces its text. A failure is dropped.
    virtual void store(const QString& key, const QString& text) = 0;
    // A failure, a missing item included, is dropped.
    virtual void remove(const QString& key) = 0;

    // The application is quitting: every call in progress ends at once (a read as no item, a write as
    // dropped), and so does every later one. Any thread.
    virtual void cancelPendingCalls() = 0;
};
