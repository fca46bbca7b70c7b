#pragma once

#include <QObject>
#include <QString>

// Whether the prompt panel is shown. The hub owns the one instance.
class AppState : public QObject
{
    Q_OBJECT
public:
    enum class AppActivationState
    {
        activated,
        deactivated,
    };
    Q_ENUM(AppActivationState)

    Q_PROPERTY(
        AppActivationState activationState READ activationState WRITE setActivationState NOTIFY activationStateChanged)

    explicit AppState(QObject* parent = nullptr);

    AppActivationState activationState() const { return m_activationState; }
    // Announces every assignment, also one that leaves the value as it was: closing a closed panel
    // must still reach the observers.
    void setActivationState(AppActivationState state);

Q_SIGNALS:
    void activationStateChanged(AppState::AppActivationState state);

private:
    AppActivationState m_activationState = AppActivationState::deactivated;
};

// The bare case name, as log lines print it: "activated", "deactivated". Argument-dependent lookup
// makes QtTest's QCOMPARE find this one for states and fail to compile: compare states with QVERIFY(a == b)
// or compare their texts.
QString toString(AppState::AppActivationState state);
