#pragma once

#include "FixtureHttpServer.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QProcess;

// The built application (TAV_APP_BINARY) as the end-to-end tests run it, and their own look at it.
namespace ApplicationUnderTest {

// Started with the environment; what it prints is appended to output as it comes (cleared first) and
// passed on to the test's output. Null, and why in the test's output, when it did not start or no tray
// icon of it appeared (it is ready once its icon is there: after the hotkey and the monitors).
std::unique_ptr<QProcess> start(const QProcessEnvironment& environment, QString& output);

// Ends a process of the test: asked to terminate, killed when it has not ended within 10 s.
void stop(std::unique_ptr<QProcess>& process);

// SIGTERM to the application: it ends normally, with 0 and no sanitizer report in its output; how long that
// took in quitMs.
void terminate(QProcess& app, const QString& output, qint64* quitMs);

// The settings file of a user past the onboarding, with the Ollama server at ollamaServer (the test's
// fixture server) as the provider. False when it could not be written.
bool writeSettings(const QUrl& ollamaServer, bool autocomplete, bool reminder = false);

// The Linux accessibility backend in the test's platform, for DesktopReader. The test's look at the
// desktop is not a GUI thread that must not stand still: it may wait for answers.
void installReader();

// An answer of the Ollama server in the settings, streamed in these pieces delayMs apart.
FixtureHttpServer::Reply ollamaAnswer(const QStringList& pieces, int delayMs);

// Types "x" into the editor in front until the application asks the server for a suggestion (keys typed
// before it follows the editor ask for nothing), at most ten times; then dismisses the suggestion and takes
// the x's back. False when nothing was asked for.
bool followEditor(const FixtureHttpServer& server);

} // namespace ApplicationUnderTest
