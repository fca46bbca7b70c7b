#pragma once

#include <QObject>
#include <functional>
#include <memory>

class AppState;
class QWidget;
class SpeechResignKeyObserver;

// The two subscriptions of a read-aloud or dictation view, held while it is on screen: key-window loss of any
// window of the application, then the panel's activation state (its current value at once, then every change,
// of which only a deactivation is handed on). Made when the view comes on screen, cancelled when it leaves; a
// hidden panel keeps them, so that closing the panel still reaches the view.
class SpeechStopSubscriptions : public QObject
{
    Q_OBJECT

public:
    SpeechStopSubscriptions(QWidget* view,
                            AppState* appState,
                            std::function<void()> didResignKey,
                            std::function<void()> didDeactivate);
    ~SpeechStopSubscriptions() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void subscribe();
    void unsubscribe();

    QWidget* m_view;
    AppState* m_appState;
    std::function<void()> m_didResignKey;
    std::function<void()> m_didDeactivate;
    std::unique_ptr<SpeechResignKeyObserver> m_cancellableResignKeyNotification;
    QMetaObject::Connection m_cancellable;
};
