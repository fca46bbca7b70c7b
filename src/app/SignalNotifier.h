#pragma once

#include <QList>
#include <QObject>
#include <csignal>
#include <vector>

class QSocketNotifier;

// Brings POSIX signals to the event loop: the handler only writes the signal's number to a socket that
// the loop watches. A signal has one notifier at a time; its earlier handling comes back when that goes.
class SignalNotifier : public QObject
{
    Q_OBJECT
public:
    SignalNotifier(QList<int> signalNumbers, QObject* parent = nullptr);
    ~SignalNotifier() override;

    // False when the signals could not be taken: one has a notifier already, or no socket could be made.
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignals();

    const QList<int> m_signals;
    std::vector<struct sigaction> m_previous;
    int m_sockets[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
