// Any desktop entry file an installed program may leave: reading it never crashes, and what it yields is
// read back unchanged once written out again in the format's own escapes and quoting, so no escape is
// lost or invented on the way (a name, icon, window class or program the matching relies on).
#include "platform/linux/desktop/DesktopEntry.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

// The string escapes of a value; every blank is escaped so that no trimming can touch it.
QByteArray escaped(const QString& value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        switch (c) {
        case ' ':
            out += "\\s";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One quoted argument of Exec.
QString quoted(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QByteArray written(const DesktopEntry& entry)
{
    return "[Desktop Entry]\nType=Application\nName=" + escaped(entry.name) + "\nIcon=" + escaped(entry.icon)
        + "\nStartupWMClass=" + escaped(entry.startupWMClass) + "\nExec=" + escaped(quoted(entry.executable))
        + " %U\nCategories=" + escaped(entry.categories.join(u';')) + ";\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(contents, QStringLiteral("de_DE"));
    if (!entry)
        return 0;
    if (!entry->id.isEmpty() || !entry->path.isEmpty() || entry->executable.contains(u'/'))
        __builtin_trap();
    const std::optional<DesktopEntry> again = DesktopEntry::parse(written(*entry), QStringLiteral("de_DE"));
    if (!again || *again != *entry)
        __builtin_trap();
    return 0;
}
