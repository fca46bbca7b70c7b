#include "aiservice/providers/JsonDecoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace JsonDecoding {

void fail(DecodingError::Kind kind, const QString& description)
{
    throw Failure{DecodingError{kind, description}};
}

void failMissing(QLatin1StringView member)
{
    fail(DecodingError::Kind::missingMember, QStringLiteral("No value for the required member \"%1\"").arg(member));
}

namespace {

[[noreturn]] void failType(QLatin1StringView member, const char* expected)
{
    fail(DecodingError::Kind::typeMismatch,
         QStringLiteral("The member \"%1\" is not %2").arg(member, QLatin1StringView(expected)));
}

QJsonValue present(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = object.value(member);
    if (value.isUndefined() || value.isNull())
        failMissing(member);
    return value;
}

bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

QString asString(const QJsonValue& value, QLatin1StringView member)
{
    if (!value.isString())
        failType(member, "a string");
    return value.toString();
}

qint64 asInteger(const QJsonValue& value, QLatin1StringView member)
{
    if (!value.isDouble())
        failType(member, "a number");
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        failType(member, "an integer");
    return static_cast<qint64>(number);
}

} // namespace

QJsonObject parseObject(QByteArrayView utf8)
{
    // Qt's check is as strict as the replies need: no overlong forms, no surrogates, nothing above U+10FFFF.
    if (!utf8.isValidUtf8())
        fail(DecodingError::Kind::invalidUtf8, QStringLiteral("The data is not valid UTF-8"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(DecodingError::Kind::invalidJson,
             QStringLiteral("The data is not valid JSON: %1 at offset %2")
                 .arg(parseError.errorString())
                 .arg(parseError.offset));
    if (!document.isObject())
        fail(DecodingError::Kind::typeMismatch, QStringLiteral("The data is not a JSON object"));
    return document.object();
}

bool has(const QJsonObject& object, QLatin1StringView member)
{
    return !absent(object.value(member));
}

QString requiredString(const QJsonObject& object, QLatin1StringView member)
{
    return asString(present(object, member), member);
}

std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = object.value(member);
    if (absent(value))
        return std::nullopt;
    return asString(value, member);
}

double requiredNumber(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = present(object, member);
    if (!value.isDouble())
        failType(member, "a number");
    return value.toDouble();
}

qint64 requiredInteger(const QJsonObject& object, QLatin1StringView member)
{
    return asInteger(present(object, member), member);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = object.value(member);
    if (absent(value))
        return std::nullopt;
    return asInteger(value, member);
}

bool requiredBool(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = present(object, member);
    if (!value.isBool())
        failType(member, "true or false");
    return value.toBool();
}

QJsonObject requiredObject(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = present(object, member);
    if (!value.isObject())
        failType(member, "an object");
    return value.toObject();
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = object.value(member);
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        failType(member, "an object");
    return value.toObject();
}

QJsonArray requiredArray(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = present(object, member);
    if (!value.isArray())
        failType(member, "a list");
    return value.toArray();
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, QLatin1StringView member)
{
    const QJsonValue value = object.value(member);
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        failType(member, "a list");
    return value.toArray();
}

QJsonArray arrayOrEmpty(const QJsonObject& object, QLatin1StringView member)
{
    return optionalArray(object, member).value_or(QJsonArray());
}

QJsonObject objectElement(const QJsonValue& value, QLatin1StringView list)
{
    if (!value.isObject())
        failType(list, "a list of objects");
    return value.toObject();
}

} // namespace JsonDecoding
