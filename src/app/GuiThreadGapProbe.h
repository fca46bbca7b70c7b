#pragma once

#include "app/SignalNotifier.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// For tests and benchmarks, off unless TAVOLINAI_GUI_GAP_PROBE is set: a 10 ms timer on the GUI thread,
// and on SIGUSR1 one line with the longest time between two of its ticks since the last such line
// (counting the time since the last tick), so a caller can time exactly the stretch it drives. The line
// also gives the longest time within one such gap that the thread slept (neither ran nor waited for a
// processor): a wait on something else, told apart from a machine too busy to run it.
class GuiThreadGapProbe : public QObject
{
    Q_OBJECT
public:
    // Made as a child of the application when the environment asks for it.
    static void installFromEnvironment(QObject* application);

private:
    explicit GuiThreadGapProbe(QObject* parent);

    void tick();
    void report();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longest = 0;
    qint64 m_lastRanOrQueuedNs = 0;
    qint64 m_longestAsleep = 0;
    SignalNotifier m_reportSignal;
};
