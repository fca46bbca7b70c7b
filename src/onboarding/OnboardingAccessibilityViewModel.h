#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

// Tests the Accessibility permission on every tick while the page is shown (the first tick one period
// after creation). Once the permission has been seen granted it stays so and the ticks do nothing more.
// The test runs off the GUI thread: it asks the desktop's accessibility bus.
class OnboardingAccessibilityViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool accessibilityPermissionGranted READ accessibilityPermissionGranted NOTIFY
                   accessibilityPermissionGrantedChanged)
public:
    static constexpr std::chrono::milliseconds checkInterval{3000};

    explicit OnboardingAccessibilityViewModel(QObject* parent = nullptr);
    // A shorter period, for tests.
    OnboardingAccessibilityViewModel(std::chrono::milliseconds interval, QObject* parent);

    bool accessibilityPermissionGranted() const { return m_accessibilityPermissionGranted; }
    void checkPermission();

Q_SIGNALS:
    void accessibilityPermissionGrantedChanged(bool granted);
    // A test found the process not trusted.
    void permissionCheckedNotGranted();

private:
    bool m_accessibilityPermissionGranted = false;
    bool m_checking = false;
    QTimer m_timer;
};
