#include "GuiThreadGapProbe.h"

#include "platform/Log.h"

#include <QFile>
#include <optional>

namespace {

constexpr int tickMs = 10;

// The calling thread's time on a processor and waiting for one, in ns (the kernel's scheduler statistics);
// none where the kernel does not keep them.
std::optional<qint64> ranOrQueuedNs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ran = false;
    bool queued = false;
    const qint64 total = fields[0].toLongLong(&ran) + fields[1].toLongLong(&queued);
    return ran && queued ? std::optional(total) : std::nullopt;
}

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
    m_lastRanOrQueuedNs = ranOrQueuedNs().value_or(0);
}

void GuiThreadGapProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 gap = now - m_lastTick;
    m_longest = qMax(m_longest, gap);
    m_lastTick = now;
    // Without the statistics the whole gap counts as asleep.
    const std::optional<qint64> ranOrQueued = ranOrQueuedNs();
    const qint64 busyMs = ranOrQueued ? (*ranOrQueued - m_lastRanOrQueuedNs) / 1000000 : 0;
    m_lastRanOrQueuedNs = ranOrQueued.value_or(0);
    m_longestAsleep = qMax(m_longestAsleep, gap - busyMs);
}

void GuiThreadGapProbe::report()
{
    tick();
    Log::line(lcApp(),
              QStringLiteral("GUI thread: longest gap %1 ms, asleep within a gap up to %2 ms")
                  .arg(m_longest)
                  .arg(m_longestAsleep));
    m_longest = 0;
    m_longestAsleep = 0;
}
