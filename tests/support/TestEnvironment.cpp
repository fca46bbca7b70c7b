#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace TestEnvironment {

QString sourceDir()
{
    return qEnvironmentVariable("TAV_SOURCE_DIR", QStringLiteral(TAV_SOURCE_DIR_DEFAULT));
}

void isolateConfig()
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).absolutePath().toLocal8Bit());
}

} // namespace TestEnvironment
