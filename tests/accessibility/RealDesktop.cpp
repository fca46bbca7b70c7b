#include "RealDesktop.h"

#include "accessibility/AXUIElementAttributes.h"
#include "platform/Platform.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11WindowProperties.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestScripting.h"
#include "platform/memory/MemoryBundle.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>

namespace {

const QString kOwnIdentifier = QStringLiteral("com.corbrook.tavolinai");

} // namespace

RealDesktop::~RealDesktop()
{
    stopAll();
}

void RealDesktop::install()
{
    PlatformServices services;
    services.accessibility = std::make_shared<AtspiAccessibility>();
    services.workspace = std::make_shared<X11Workspace>(kOwnIdentifier);
    services.pasteboard = std::make_shared<QtPasteboard>();
    services.scripting = std::make_shared<XTestScripting>();
    services.bundle =
        std::make_shared<MemoryBundle>(QVariantMap{{QStringLiteral("CFBundleIdentifier"), kOwnIdentifier}});
    Platform::install(services);
}

void RealDesktop::uninstall()
{
    Platform::install({});
}

QProcess* RealDesktop::launch(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt 5 applications join the accessibility bus only when asked; LibreOffice through its GTK 3 face.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(30000))
        return nullptr;
    m_apps.push_back(std::move(process));
    return m_apps.back().get();
}

void RealDesktop::alsoStop(qint32 pid)
{
    if (pid > 0 && !m_others.contains(pid))
        m_others.append(pid);
}

void RealDesktop::stopAll()
{
    for (const qint32 pid : std::as_const(m_others)) {
        ::kill(pid, SIGTERM);
        // Gone once its /proc entry is; a stuck one is killed.
        if (!QTest::qWaitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000))
            ::kill(pid, SIGKILL);
    }
    m_others.clear();
    for (auto& app : m_apps) {
        app->terminate();
        if (!app->waitForFinished(5000)) {
            app->kill();
            app->waitForFinished(5000);
        }
    }
    m_apps.clear();
}

qint32 RealDesktop::activePid()
{
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    return windows ? windows->frontPidExcept(0) : 0;
}

std::optional<QString> RealDesktop::windowName(qint32 pid)
{
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    const quint32 window = windows ? windows->frontWindowOf(pid) : 0;
    return window ? windows->title(window) : std::nullopt;
}

std::optional<AXUIElement> RealDesktop::focused()
{
    return AX::focusedElement();
}

QString RealDesktop::stringAttribute(const AXUIElement& element, const QString& attribute)
{
    return AX::stringAttribute(element, attribute).valueOr(QStringLiteral("<unreadable>"));
}
