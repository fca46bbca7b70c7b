#include "platform/linux/desktop/DesktopEntry.h"

#include <QFileInfo>
#include <QList>

namespace {

// Only the blanks the format itself allows around keys and values; any other character is content.
QByteArrayView trimmedBlanks(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// The escapes of a string value: \s, \n, \t, \r and \\; any other backslash stays as it is.
QString unescaped(QByteArrayView value)
{
    QByteArray text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        switch (value[i + 1]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            text += c;
            continue;
        }
        ++i;
    }
    return QString::fromUtf8(text);
}

} // namespace

QString DesktopEntry::programOf(const QString& exec)
{
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (c == u'\\' && quoted && i + 1 < exec.size()) {
            program += exec.at(++i);
            continue;
        }
        if (c.isSpace() && !quoted)
            break;
        program += c;
    }
    return program;
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents, const QString& locale)
{
    const QByteArray exactKey = "Name[" + locale.toUtf8() + ']';
    const QByteArray languageKey = "Name[" + locale.section(u'_', 0, 0).toUtf8() + ']';
    DesktopEntry entry;
    QString localizedName;
    QString languageName;
    bool inMainGroup = false;
    bool hidden = false;
    QString type;
    const QList<QByteArray> lines = contents.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArrayView line = trimmedBlanks(raw);
        if (line.isEmpty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inMainGroup = line == QByteArrayView("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArrayView key = trimmedBlanks(line.first(equals));
        const QString value = unescaped(trimmedBlanks(line.sliced(equals + 1)));
        if (key == "Name")
            entry.name = value;
        else if (key == exactKey)
            localizedName = value;
        else if (key == languageKey)
            languageName = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "StartupWMClass")
            entry.startupWMClass = value;
        else if (key == "Exec")
            entry.executable = QFileInfo(programOf(value)).fileName();
        else if (key == "Categories")
            entry.categories = value.split(u';', Qt::SkipEmptyParts);
        else if (key == "Hidden")
            hidden = value == QStringLiteral("true");
        else if (key == "Type")
            type = value;
    }
    if (hidden || type != QStringLiteral("Application"))
        return std::nullopt;
    if (!localizedName.isEmpty())
        entry.name = localizedName;
    else if (!languageName.isEmpty())
        entry.name = languageName;
    return entry;
}
