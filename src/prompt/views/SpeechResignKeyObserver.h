#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// Key-window loss of any window of this application (NSWindowDidResignKeyNotification for every window),
// announced from the moment this object is made until it is destroyed: it is its own subscription token.
class SpeechResignKeyObserver : public QObject
{
    Q_OBJECT

public:
    explicit SpeechResignKeyObserver(QObject* parent = nullptr);

Q_SIGNALS:
    void didResignKey();

private:
    QPointer<QWindow> m_keyWindow;
};
