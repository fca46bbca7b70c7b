#include "onboarding/OnboardingAccessibilityViewModel.h"

#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "ui/BackgroundRead.h"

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
    testTrust(this, [this](bool trusted) {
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

void OnboardingAccessibilityViewModel::testTrust(QObject* context, std::function<void(bool trusted)> done)
{
    const std::shared_ptr<Accessibility> accessibility = Platform::services().accessibility;
    BackgroundRead::run<bool>(
        context,
        [accessibility] { return accessibility && accessibility->isProcessTrustedWithOptions(false); },
        std::move(done));
}
