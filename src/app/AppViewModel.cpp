#include "AppViewModel.h"

#include "signals/AppVersion.h"
#include "ui/AccessibilityTrust.h"

#include <QTimer>

AppViewModel::AppViewModel(QObject* parent)
    : AppViewModel(retestInterval, parent)
{ }

AppViewModel::AppViewModel(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_appVersion(currentAppVersion())
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("accessibilityRetestTimer"));
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &AppViewModel::retest);
    m_timer->start();
    retest();
}

void AppViewModel::retest()
{
    // A test still under way (the bus stalls) is announced when it answers; tests do not pile up behind it.
    if (m_testing)
        return;
    m_testing = true;
    AccessibilityTrust::test(this, [this](bool trusted) {
        m_testing = false;
        m_accessibilityPermissionGranted = trusted;
        Q_EMIT accessibilityPermissionGrantedChanged(trusted);
    });
}
