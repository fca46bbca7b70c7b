#include "RunningApp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace DesktopBench {

void writeSettings(const QByteArray& extraMembers, bool onboardingDone)
{
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TavolinAI");
    QDir().mkpath(directory);
    QFile file(directory + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(onboardingDone ? R"({"hasOnboardingFlowCompletedOnce": true, "autoCompleteEnabled": false)"
                              : R"({"hasOnboardingFlowCompletedOnce": false, "autoCompleteEnabled": false)");
    if (!extraMembers.isEmpty())
        file.write(", " + extraMembers);
    file.write("}");
}

qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool RunningApp::start(const QByteArray& extraSettings, bool onboardingDone)
{
    writeSettings(extraSettings, onboardingDone);
    if (!startEditor())
        return false;
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(QStringLiteral(TAV_APP_BINARY), {});
    if (!m_app.waitForStarted())
        return false;
    // The tray icon shows once the hotkey, the monitors and the panels are in place.
    return m_watch.waitForViewableWindowOf(m_app.processId(), std::chrono::seconds(20));
}

bool RunningApp::startEditor()
{
    if (!m_driver.isValid())
        return false;
    const QString path = QDir::temp().filePath(QStringLiteral("tavolinai-bench.txt"));
    QFile text(path);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    text.write("A line of text to select for the prompt panel.");
    text.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_editor.setProcessEnvironment(environment);
    m_editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), path});
    return m_editor.waitForStarted() && waitForActivePid(m_editor.processId(), std::chrono::seconds(20));
}

RunningApp::~RunningApp()
{
    for (QProcess* process : {&m_app, &m_editor}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }
}

bool RunningApp::waitForActivePid(qint64 pid, std::chrono::milliseconds timeout)
{
    return m_watch.waitForActiveWindow([this, pid] { return m_driver.activeWindowPid() == pid; }, timeout);
}

bool RunningApp::waitForActivePidOtherThan(qint64 pid, std::chrono::milliseconds timeout)
{
    return m_watch.waitForActiveWindow([this, pid] { return m_driver.activeWindowPid() != pid; }, timeout);
}

double percentile95(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
}

} // namespace DesktopBench
