#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Only the enclosing name of Message: no request value of its own is ever built or sent.
struct ChatStreamRequest
{
    struct Message
    {
        enum class Role
        {
            system,
            assistant,
            user,
        };

        Role role = Role::user;
        QString content;
        QStringList images; // always empty; no provider mapping reads it

        bool operator==(const Message&) const = default;

        static QString rawValue(Role role);
        // Exact match of "system", "assistant", "user".
        static std::optional<Role> roleFromRawValue(const QString& raw);
    };
};

inline QString ChatStreamRequest::Message::rawValue(Role role)
{
    switch (role) {
    case Role::system:
        return QStringLiteral("system");
    case Role::assistant:
        return QStringLiteral("assistant");
    case Role::user:
        return QStringLiteral("user");
    }
    return {};
}

inline std::optional<ChatStreamRequest::Message::Role> ChatStreamRequest::Message::roleFromRawValue(const QString& raw)
{
    for (const Role role : {Role::system, Role::assistant, Role::user}) {
        if (rawValue(role) == raw)
            return role;
    }
    return std::nullopt;
}
