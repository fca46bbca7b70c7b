#pragma once

#include <QString>
#include <QVariant>

// Typed values by key, persisted for the user. Safe to use from any thread.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    // The stored object: a bool stays a bool, text stays a QString; invalid when nothing is stored.
    // Values of other kinds (a number written by hand into the file) come back as they are, so callers
    // must check the type they expect.
    virtual QVariant object(const QString& key) const = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void removeObject(const QString& key) = 0;
};
