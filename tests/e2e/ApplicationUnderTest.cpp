#include "ApplicationUnderTest.h"

#include "DesktopReader.h"
#include "platform/Platform.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "support/DesktopDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <signal.h>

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

void terminate(QProcess& app, const QString& output, qint64* quitMs)
{
    QElapsedTimer quitting;
    quitting.start();
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(20000));
    *quitMs = quitting.elapsed();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(!output.contains(QStringLiteral("Sanitizer")));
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

FixtureHttpServer::Reply ollamaAnswer(const QStringList& pieces, int delayMs)
{
    const auto line = [](const QString& content, bool done) -> QByteArray {
        QJsonObject line{{"model", "llama3"}, {"created_at", "2024-05-21T14:03:11Z"}, {"done", done}};
        if (!done)
            line.insert("message", QJsonObject{{"role", "assistant"}, {"content", content}});
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    };
    QList<QByteArray> lines;
    for (const QString& piece : pieces)
        lines.append(line(piece, false));
    lines.append(line(QString(), true));
    return FixtureHttpServer::Reply::stream("application/x-ndjson", lines, delayMs);
}

bool followEditor(const FixtureHttpServer& server)
{
    int probes = 0;
    bool following = false;
    while (!following && probes < 10) {
        DesktopDriver::type(QStringLiteral("x"));
        ++probes;
        following = DesktopReader::waitFor([&server] { return !server.requests().isEmpty(); }, 2000);
    }
    if (!following)
        return false;
    DesktopDriver::keys(QStringLiteral("Escape"));
    for (int i = 0; i < probes; ++i)
        DesktopDriver::keys(QStringLiteral("BackSpace"));
    return true;
}

} // namespace ApplicationUnderTest
