#include "AppViewModel.h"

#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "signals/AppVersion.h"

#include <QTimer>

AppViewModel::AppViewModel(QObject* parent)
    : AppViewModel(retestInterval, parent)
{ }

AppViewModel::AppViewModel(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_appVersion(currentAppVersion())
    , m_accessibilityPermissionGranted(isTrusted())
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("accessibilityRetestTimer"));
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &AppViewModel::retest);
    m_timer->start();
}

bool AppViewModel::isTrusted()
{
    const Accessibility* accessibility = Platform::services().accessibility.get();
    return accessibility && accessibility->isProcessTrustedWithOptions(false);
}

void AppViewModel::retest()
{
    m_accessibilityPermissionGranted = isTrusted();
    Q_EMIT accessibilityPermissionGrantedChanged(m_accessibilityPermissionGranted);
}
