#pragma once

#include "aiservice/providers/ProviderError.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <variant>

// Strict readers for provider replies. Absent and null members are the same thing: real replies send
// null for optional members they leave out. A failing read throws JsonDecoding::Failure, which every
// decoder catches at its boundary and turns into a DecodingError.
namespace JsonDecoding {

struct Failure
{
    DecodingError error;
};

template <typename Value>
using Decoded = std::variant<Value, DecodingError>;

// Parses one JSON object from UTF-8 bytes; throws on invalid UTF-8, invalid JSON or a non-object.
QJsonObject parseObject(QByteArrayView utf8);

[[noreturn]] void fail(DecodingError::Kind kind, const QString& description);
[[noreturn]] void failMissing(QLatin1StringView member);

bool has(const QJsonObject& object, QLatin1StringView member);

QString requiredString(const QJsonObject& object, QLatin1StringView member);
std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView member);
double requiredNumber(const QJsonObject& object, QLatin1StringView member);
qint64 requiredInteger(const QJsonObject& object, QLatin1StringView member);
std::optional<qint64> optionalInteger(const QJsonObject& object, QLatin1StringView member);
bool requiredBool(const QJsonObject& object, QLatin1StringView member);
QJsonObject requiredObject(const QJsonObject& object, QLatin1StringView member);
std::optional<QJsonObject> optionalObject(const QJsonObject& object, QLatin1StringView member);
QJsonArray requiredArray(const QJsonObject& object, QLatin1StringView member);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, QLatin1StringView member);
// A list a real reply leaves out when it would be empty.
QJsonArray arrayOrEmpty(const QJsonObject& object, QLatin1StringView member);
QJsonObject objectElement(const QJsonValue& value, QLatin1StringView list);

} // namespace JsonDecoding
