#include "ApplicationUnderTest.h"

#include "DesktopReader.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "support/DesktopDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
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

void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    process.reset();
}

bool writeSettings(const QUrl& ollamaServer, bool autocomplete, bool reminder)
{
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TavolinAI");
    if (!QDir().mkpath(directory))
        return false;
    const QJsonObject settings{{"hasOnboardingFlowCompletedOnce", true},
                               {"activeAIProvider", "Ollama"},
                               {"ollamaServerURL", ollamaServer.toString()},
                               {"ollamaSelectedModel", "llama3"},
                               {"autoCompleteEnabled", autocomplete},
                               {"shortcutReminderEnabled", reminder}};
    QFile file(directory + QStringLiteral("/settings.json"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(settings).toJson()) > 0;
}

} // namespace ApplicationUnderTest
