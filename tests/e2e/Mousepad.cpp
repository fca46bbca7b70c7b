#include "Mousepad.h"

#include <QFile>
#include <QProcess>
#include <cstdio>

namespace Mousepad {

QProcessEnvironment environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return environment;
}

std::unique_ptr<QProcess> open(const QString& path, const QString& text, const QStringList& options)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fputs("the editor's file could not be written\n", stderr);
        return nullptr;
    }
    file.write(text.toUtf8());
    file.close();
    auto editor = std::make_unique<QProcess>();
    editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor->setProcessEnvironment(environment());
    editor->start(QStringLiteral("mousepad"), QStringList(options) << path);
    if (!editor->waitForStarted()) {
        std::fputs("mousepad did not start\n", stderr);
        return nullptr;
    }
    return editor;
}

} // namespace Mousepad
