#pragma once

#include "app/SignalNotifier.h"

#include <QObject>

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a closed terminal) into an orderly quit of the
// event loop, so work that runs at quit (pending keychain writes) still happens. Only one may exist.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);

    bool isWatching() const { return m_signals.isWatching(); }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    SignalNotifier m_signals;
};
