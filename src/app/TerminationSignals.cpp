#include "TerminationSignals.h"

#include "platform/Log.h"

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
    , m_signals({SIGTERM, SIGINT, SIGHUP})
{
    if (!m_signals.isWatching()) {
        Log::warning(lcApp(),
                     QStringLiteral("Termination signals cannot be watched; quitting by signal skips clean-up"));
        return;
    }
    connect(&m_signals, &SignalNotifier::received, this, &TerminationSignals::terminationRequested);
}
