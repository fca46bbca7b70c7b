#include "GuiThreadGapProbe.h"

#include "platform/Log.h"

namespace {

constexpr int tickMs = 10;

} // namespace

void GuiThreadGapProbe::installFromEnvironment(QObject* application)
{
    if (!qEnvironmentVariableIsSet("TAVOLINAI_GUI_GAP_PROBE"))
        return;
    // A report asked for while the probe is gone (at quit) does not end the process.
    ::signal(SIGUSR1, SIG_IGN);
    new GuiThreadGapProbe(application);
}

GuiThreadGapProbe::GuiThreadGapProbe(QObject* parent)
    : QObject(parent)
    , m_reportSignal({SIGUSR1})
{
    if (!m_reportSignal.isWatching())
        return;
    connect(&m_reportSignal, &SignalNotifier::received, this, &GuiThreadGapProbe::report);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GuiThreadGapProbe::tick);
    m_timer.start(tickMs);
    m_clock.start();
}

void GuiThreadGapProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longest = qMax(m_longest, now - m_lastTick);
    m_lastTick = now;
}

void GuiThreadGapProbe::report()
{
    tick();
    Log::line(lcApp(), QStringLiteral("GUI thread: longest gap %1 ms").arg(m_longest));
    m_longest = 0;
}
