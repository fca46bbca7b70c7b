#include "AppState.h"

AppState::AppState(QObject* parent)
    : QObject(parent)
{ }

void AppState::setActivationState(AppActivationState state)
{
    m_activationState = state;
    Q_EMIT activationStateChanged(state);
}

QString toString(AppState::AppActivationState state)
{
    switch (state) {
    case AppState::AppActivationState::activated:
        return QStringLiteral("activated");
    case AppState::AppActivationState::deactivated:
        return QStringLiteral("deactivated");
    }
    return {};
}
