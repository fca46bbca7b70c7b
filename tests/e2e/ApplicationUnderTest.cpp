#include "ApplicationUnderTest.h"

#include "DesktopReader.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "support/DesktopDriver.h"

#include <QProcess>
#include <cstdio>

namespace ApplicationUnderTest {

std::unique_ptr<QProcess> start(const QProcessEnvironment& environment, QString& output)
{
    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment);
    app->setProcessChannelMode(QProcess::MergedChannels);
    output.clear();
    QProcess* const process = app.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, &output] {
        const QByteArray printed = process->readAllStandardOutput();
        output += QString::fromUtf8(printed);
        std::fputs(printed.constData(), stderr);
    });
    app->start(QStringLiteral(TAV_APP_BINARY), {});
    if (!app->waitForStarted()) {
        std::fputs("the application did not start\n", stderr);
        return nullptr;
    }
    if (!DesktopReader::waitFor([process] { return !DesktopDriver::windowsOf(process->processId()).isEmpty(); })) {
        std::fputs("no tray icon appeared\n", stderr);
        return nullptr;
    }
    return app;
}

void installReader()
{
    PlatformServices services;
    services.accessibility = std::make_shared<AtspiAccessibility>(AtspiAccessibility::patientWaitBound);
    Platform::install(services);
}

} // namespace ApplicationUnderTest
