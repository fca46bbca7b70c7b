#include "prompt/views/SpeechStopSubscriptions.h"

#include "prompt/views/SpeechResignKeyObserver.h"
#include "signals/AppState.h"

#include <QEvent>
#include <QWidget>

SpeechStopSubscriptions::SpeechStopSubscriptions(QWidget* view,
                                                 AppState* appState,
                                                 std::function<void()> didResignKey,
                                                 std::function<void()> didDeactivate)
    : QObject(view)
    , m_view(view)
    , m_appState(appState)
    , m_didResignKey(std::move(didResignKey))
    , m_didDeactivate(std::move(didDeactivate))
{
    view->installEventFilter(this);
}

SpeechStopSubscriptions::~SpeechStopSubscriptions() = default;

bool SpeechStopSubscriptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show && !m_cancellableResignKeyNotification)
        subscribe();
    // Off screen when the view or a part of the panel holding it is hidden, not when the panel is.
    if (watched == m_view && event->type() == QEvent::Hide && !m_view->isVisibleTo(m_view->window()))
        unsubscribe();
    return false;
}

void SpeechStopSubscriptions::subscribe()
{
    m_cancellableResignKeyNotification = std::make_unique<SpeechResignKeyObserver>();
    connect(m_cancellableResignKeyNotification.get(), &SpeechResignKeyObserver::didResignKey, this, [this] {
        m_didResignKey();
    });
    if (!m_appState)
        return;
    const auto deliver = [this](AppState::AppActivationState state) {
        if (state == AppState::AppActivationState::deactivated)
            m_didDeactivate();
    };
    m_cancellable = connect(m_appState, &AppState::activationStateChanged, this, deliver);
    deliver(m_appState->activationState());
}

void SpeechStopSubscriptions::unsubscribe()
{
    disconnect(m_cancellable);
    m_cancellableResignKeyNotification.reset();
}
