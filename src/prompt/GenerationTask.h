#pragma once

#include "aiservice/AIVendorService.h"

#include <QObject>
#include <functional>
#include <memory>

// One generation of the prompt panel: it opens a provider stream from the event loop (never inside the
// call that made it) and relays the stream's elements and its end. cancel() ends the stream for us at
// once and without an error: `ended` follows from the event loop, exactly as after a normal end. A task
// cancelled before it has started still opens its stream (an error raised then is still reported) and
// then ends at once. Each task reports exactly one of `ended` or `failed`.
class GenerationTask : public QObject
{
    Q_OBJECT

public:
    using StreamOperation = std::function<AIVendorService::StreamResult()>;

    // Starts the task: the operation runs from the event loop, after the current event.
    static std::shared_ptr<GenerationTask> start(StreamOperation operation);

    ~GenerationTask() override;

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void elementReceived(const StreamElement& element);
    void ended();
    void failed(const ServiceError& error);

private:
    explicit GenerationTask(StreamOperation operation);

    void run();
    void onStreamFinished(const std::optional<ServiceError>& error);

    StreamOperation m_operation;
    std::unique_ptr<AIStream> m_stream;
    // Keeps the task alive while it runs, also when its owner has let go of it.
    std::shared_ptr<GenerationTask> m_self;
    bool m_cancelled = false;
    bool m_finished = false;
};
