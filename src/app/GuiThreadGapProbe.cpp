#include "GuiThreadGapProbe.h"

#include "platform/Log.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int tickMs = 10;

// A signal handler may only write to a file descriptor: the event loop reads the other end.
int s_pipe[2] = {-1, -1};

void onReportSignal(int)
{
    const char byte = 1;
    // A pending byte already wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}

} // namespace

void GuiThreadGapProbe::installFromEnvironment(QObject* application)
{
    if (qEnvironmentVariableIsSet("TAVOLINAI_GUI_GAP_PROBE") && s_pipe[0] == -1)
        new GuiThreadGapProbe(application);
}

GuiThreadGapProbe::GuiThreadGapProbe(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GuiThreadGapProbe::report);
    struct sigaction action = {};
    action.sa_handler = onReportSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);

    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GuiThreadGapProbe::tick);
    m_timer.start(tickMs);
    m_clock.start();
}

GuiThreadGapProbe::~GuiThreadGapProbe()
{
    if (!m_notifier)
        return;
    ::signal(SIGUSR1, SIG_IGN);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void GuiThreadGapProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longest = qMax(m_longest, now - m_lastTick);
    m_lastTick = now;
}

void GuiThreadGapProbe::report()
{
    char byte = 0;
    while (::read(s_pipe[1], &byte, 1) == 1) { }
    tick();
    Log::line(lcApp(), QStringLiteral("GUI thread: longest gap %1 ms").arg(m_longest));
    m_longest = 0;
}
