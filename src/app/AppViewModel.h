#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QTimer;

// The application's version and whether the process is trusted by the Accessibility interface, tested
// again on a repeating timer so a permission granted or revoked shows within one period. Each test runs
// off the GUI thread; the first starts at creation and is announced like the ticks' (false until then).
class AppViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool accessibilityPermissionGranted READ accessibilityPermissionGranted NOTIFY
                   accessibilityPermissionGrantedChanged)
public:
    static constexpr std::chrono::milliseconds retestInterval{5000};

    explicit AppViewModel(QObject* parent = nullptr);
    // A shorter period, for tests.
    AppViewModel(std::chrono::milliseconds interval, QObject* parent);

    // Read once at creation; nothing when the information dictionary has no version text.
    const std::optional<QString>& appVersion() const { return m_appVersion; }
    bool accessibilityPermissionGranted() const { return m_accessibilityPermissionGranted; }

Q_SIGNALS:
    // On every tick, also when the value did not change.
    void accessibilityPermissionGrantedChanged(bool granted);

private:
    void retest();

    std::optional<QString> m_appVersion;
    bool m_accessibilityPermissionGranted = false;
    bool m_testing = false;
    QTimer* m_timer = nullptr;
};
