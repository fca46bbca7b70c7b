#include "aiservice/providers/OllamaChatChunk.h"

using namespace JsonDecoding;

namespace {

bool digits(QStringView text, qsizetype at, qsizetype count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

bool is(QStringView text, qsizetype at, char c)
{
    return at < text.size() && text[at] == QLatin1Char(c);
}

} // namespace

std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || !is(text, 4, '-') || !digits(text, 5, 2, month) || !is(text, 7, '-')
        || !digits(text, 8, 2, day) || !(is(text, 10, 'T') || is(text, 10, 't')) || !digits(text, 11, 2, hour)
        || !is(text, 13, ':') || !digits(text, 14, 2, minute) || !is(text, 16, ':') || !digits(text, 17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    int milliseconds = 0;
    if (is(text, at, '.')) {
        ++at;
        const qsizetype start = at;
        int scale = 100;
        while (at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) {
            milliseconds += (text[at].unicode() - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    int offsetSeconds = 0;
    if (is(text, at, 'Z') || is(text, at, 'z')) {
        ++at;
    } else if (is(text, at, '+') || is(text, at, '-')) {
        const int sign = is(text, at, '-') ? -1 : 1;
        int offsetHours, offsetMinutes;
        if (!digits(text, at + 1, 2, offsetHours) || !is(text, at + 3, ':') || !digits(text, at + 4, 2, offsetMinutes)
            || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second == 60 ? 59 : second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}

std::optional<QString> OllamaChatChunk::answerText() const
{
    if (!message)
        return std::nullopt;
    return message->content;
}

Decoded<OllamaChatChunk> OllamaChatChunk::decode(QByteArrayView json)
{
    try {
        const QJsonObject object = parseObject(json);
        OllamaChatChunk chunk;
        chunk.model = requiredString(object, QLatin1StringView("model"));
        const QString createdAt = requiredString(object, QLatin1StringView("created_at"));
        const auto date = parseInternetDateTime(createdAt);
        if (!date)
            fail(DecodingError::Kind::invalidDate, QStringLiteral("Cannot decode date string ") + createdAt);
        chunk.createdAt = *date;
        if (const auto messageObject = optionalObject(object, QLatin1StringView("message"))) {
            chunk.message = Message{requiredString(*messageObject, QLatin1StringView("role")),
                                    requiredString(*messageObject, QLatin1StringView("content"))};
        }
        chunk.done = requiredBool(object, QLatin1StringView("done"));
        chunk.totalDuration = optionalInteger(object, QLatin1StringView("total_duration"));
        chunk.loadDuration = optionalInteger(object, QLatin1StringView("load_duration"));
        chunk.promptEvalCount = optionalInteger(object, QLatin1StringView("prompt_eval_count"));
        chunk.promptEvalDuration = optionalInteger(object, QLatin1StringView("prompt_eval_duration"));
        chunk.evalCount = optionalInteger(object, QLatin1StringView("eval_count"));
        chunk.evalDuration = optionalInteger(object, QLatin1StringView("eval_duration"));
        return chunk;
    } catch (const Failure& failure) {
        return failure.error;
    }
}
