#include "KeychainStorage.h"

#include "platform/Keychain.h"
#include "platform/Platform.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <optional>

struct KeychainStorage::State
{
    struct Write
    {
        std::shared_ptr<Keychain> keychain;
        QString value;
    };

    QString key;
    std::mutex mutex;
    std::condition_variable changed;
    // Only the newest unstarted write matters: every read waits for it anyway, so an older one
    // could never be seen. Typing a key thus costs one store once the typing pauses, not one per keystroke.
    std::optional<Write> pending;
    // The keychain of the write running now.
    std::shared_ptr<Keychain> writing;
    bool workerBusy = false;
    bool abandoned = false;
    int readers = 0;

    void drain()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return readers == 0; });
            if (!pending || abandoned) {
                pending.reset();
                workerBusy = false;
                changed.notify_all();
                return;
            }
            Write write = std::move(*pending);
            pending.reset();
            writing = write.keychain;
            lock.unlock();
            if (write.keychain) {
                if (write.value.isEmpty())
                    write.keychain->remove(key);
                else
                    write.keychain->store(key, write.value);
            }
            lock.lock();
            writing.reset();
        }
    }
};

KeychainStorage::KeychainStorage(QString key)
    : m_state(std::make_unique<State>())
    , m_worker(std::make_unique<QThreadPool>())
{
    m_state->key = std::move(key);
    m_worker->setMaxThreadCount(1);
    m_worker->setObjectName(QStringLiteral("com.corbrook.tavolinai.keychain"));
}

KeychainStorage::~KeychainStorage()
{
    m_worker->waitForDone();
}

const QString& KeychainStorage::key() const
{
    return m_state->key;
}

QString KeychainStorage::wrappedValue() const
{
    State& state = *m_state;
    std::shared_ptr<Keychain> keychain = Platform::services().keychain;
    {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&state] { return !state.workerBusy; });
        ++state.readers;
    }
    std::optional<QString> text = keychain ? keychain->read(state.key) : std::nullopt;
    {
        std::lock_guard lock(state.mutex);
        --state.readers;
    }
    state.changed.notify_all();
    return text.value_or(QString());
}

void KeychainStorage::setWrappedValue(QString value) const
{
    State& state = *m_state;
    bool startWorker = false;
    {
        std::lock_guard lock(state.mutex);
        if (state.abandoned)
            return;
        state.pending = State::Write{Platform::services().keychain, std::move(value)};
        if (!state.workerBusy) {
            state.workerBusy = true;
            startWorker = true;
        }
    }
    if (startWorker)
        m_worker->start([&state] { state.drain(); });
}

bool KeychainStorage::waitForPendingWrites(QDeadlineTimer deadline) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_until(
        lock, deadline.deadline<std::chrono::steady_clock>(), [this] { return !m_state->workerBusy; });
}

void KeychainStorage::abandonPendingWrites() const
{
    std::shared_ptr<Keychain> writing;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
        m_state->pending.reset();
        writing = m_state->writing;
    }
    if (writing)
        writing->cancelPendingCalls();
    m_worker->waitForDone();
}

void KeychainStorage::waitForPendingWrites() const
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return !m_state->workerBusy; });
}
