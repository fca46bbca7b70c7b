#include "support/DesktopApplications.h"

#include "support/Deadline.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>

namespace {

constexpr int startTimeoutMs = Deadline::desktopStepMs;
constexpr int stopTimeoutMs = 5000;

} // namespace

DesktopApplications::~DesktopApplications()
{
    stopAll();
}

QProcess* DesktopApplications::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt 5 applications join the accessibility bus only when asked; LibreOffice through its GTK 3 face.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    if (!process->waitForStarted(startTimeoutMs))
        return nullptr;
    m_apps.push_back(std::move(process));
    return m_apps.back().get();
}

void DesktopApplications::alsoStop(qint32 pid)
{
    if (pid > 0 && !m_others.contains(pid))
        m_others.append(pid);
}

void DesktopApplications::stopAll()
{
    for (const qint32 pid : std::as_const(m_others)) {
        ::kill(pid, SIGTERM);
        if (!QTest::qWaitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, stopTimeoutMs))
            ::kill(pid, SIGKILL);
    }
    m_others.clear();
    for (auto& app : m_apps) {
        app->terminate();
        if (!app->waitForFinished(stopTimeoutMs)) {
            app->kill();
            app->waitForFinished(stopTimeoutMs);
        }
    }
    m_apps.clear();
}
