#include "platform/linux/x11/SystemEventsScript.h"

#include <QRegularExpression>
#include <QStringList>

namespace SystemEventsScript {

namespace {

std::optional<int> modifierOf(const QString& word)
{
    if (word == QStringLiteral("command"))
        return Keystroke::command;
    if (word == QStringLiteral("shift"))
        return Keystroke::shift;
    if (word == QStringLiteral("option"))
        return Keystroke::option;
    if (word == QStringLiteral("control"))
        return Keystroke::control;
    return std::nullopt;
}

// "command down" or "{command down, shift down}".
std::optional<int> modifiersOf(QString text)
{
    text = text.trimmed();
    const bool list = text.startsWith(u'{');
    if (list) {
        if (!text.endsWith(u'}'))
            return std::nullopt;
        text = text.mid(1, text.size() - 2);
    }
    const QStringList items = text.split(u',');
    if (!list && items.size() != 1)
        return std::nullopt;
    static const QRegularExpression item(QStringLiteral("^\\s*(\\w+) down\\s*$"));
    int modifiers = 0;
    for (const QString& entry : items) {
        const QRegularExpressionMatch match = item.match(entry);
        if (!match.hasMatch())
            return std::nullopt;
        const auto modifier = modifierOf(match.captured(1));
        if (!modifier)
            return std::nullopt;
        modifiers |= *modifier;
    }
    return modifiers;
}

std::optional<Step> stepOf(const QString& line)
{
    static const QRegularExpression delay(QStringLiteral("^delay (\\d+(?:\\.\\d+)?)$"));
    static const QRegularExpression keystroke(
        QStringLiteral("^keystroke \"((?:[^\"\\\\]|\\\\[\"\\\\]))\"(?: using (.+))?$"));
    if (const QRegularExpressionMatch match = delay.match(line); match.hasMatch()) {
        const double seconds = match.captured(1).toDouble();
        if (seconds > maximumDelaySeconds)
            return std::nullopt;
        return Delay{seconds};
    }
    if (const QRegularExpressionMatch match = keystroke.match(line); match.hasMatch()) {
        QString character = match.captured(1);
        if (character.size() == 2)
            character = character.mid(1); // an escaped quote or backslash
        const QChar c = character.at(0);
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
        int modifiers = 0;
        if (match.hasCaptured(2)) {
            const auto parsed = modifiersOf(match.captured(2));
            if (!parsed)
                return std::nullopt;
            modifiers = *parsed;
        }
        return Keystroke{c, modifiers};
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<Step>> parse(const QString& source)
{
    QStringList lines;
    for (const QString& line : source.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.size() < 2 || lines.first() != QStringLiteral("tell application \"System Events\"")
        || lines.last() != QStringLiteral("end tell"))
        return std::nullopt;
    QList<Step> steps;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const auto step = stepOf(lines.at(i));
        if (!step)
            return std::nullopt;
        steps.append(*step);
    }
    return steps;
}

} // namespace SystemEventsScript
