#include "onboarding/OnboardingAccessibilityViewModel.h"

#include "ui/AccessibilityTrust.h"

OnboardingAccessibilityViewModel::OnboardingAccessibilityViewModel(QObject* parent)
    : OnboardingAccessibilityViewModel(checkInterval, parent)
{ }

OnboardingAccessibilityViewModel::OnboardingAccessibilityViewModel(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &OnboardingAccessibilityViewModel::checkPermission);
    m_timer.start();
}

void OnboardingAccessibilityViewModel::checkPermission()
{
    if (m_accessibilityPermissionGranted || m_checking)
        return;
    m_checking = true;
    AccessibilityTrust::test(this, [this](bool trusted) {
        m_checking = false;
        if (!trusted) {
            Q_EMIT permissionCheckedNotGranted();
            return;
        }
        m_accessibilityPermissionGranted = true;
        m_timer.stop();
        Q_EMIT accessibilityPermissionGrantedChanged(true);
    });
}
