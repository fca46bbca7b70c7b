#include "app/SignalNotifier.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Per signal, one more than the socket its handler writes to: 0 (static zero-initialisation) while none
// is watching it. Read inside handlers.
std::array<std::atomic<int>, NSIG> s_writeEnds;
static_assert(std::atomic<int>::is_always_lock_free, "read inside signal handlers");

void onSignal(int signalNumber)
{
    const int end = s_writeEnds[size_t(signalNumber)].load() - 1;
    if (end < 0)
        return;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing useful can be done about a full socket inside a handler; a pending byte already wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(end, &byte, 1);
}

bool isValid(int signalNumber)
{
    return signalNumber > 0 && signalNumber < NSIG;
}

} // namespace

SignalNotifier::SignalNotifier(QList<int> signalNumbers, QObject* parent)
    : QObject(parent)
    , m_signals(std::move(signalNumbers))
{
    for (const int signalNumber : m_signals) {
        if (!isValid(signalNumber) || s_writeEnds[size_t(signalNumber)].load() != 0)
            return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_sockets) != 0) {
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalNotifier::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_previous.resize(size_t(m_signals.size()));
    for (qsizetype i = 0; i < m_signals.size(); ++i) {
        s_writeEnds[size_t(m_signals[i])].store(m_sockets[0] + 1);
        ::sigaction(m_signals[i], &action, &m_previous[size_t(i)]);
    }
}

SignalNotifier::~SignalNotifier()
{
    if (!m_notifier)
        return;
    for (qsizetype i = 0; i < m_signals.size(); ++i) {
        ::sigaction(m_signals[i], &m_previous[size_t(i)], nullptr);
        s_writeEnds[size_t(m_signals[i])].store(0);
    }
    delete m_notifier;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void SignalNotifier::readSignals()
{
    unsigned char byte = 0;
    while (::read(m_sockets[1], &byte, 1) == 1)
        Q_EMIT received(byte);
}
