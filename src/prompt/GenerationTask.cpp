#include "prompt/GenerationTask.h"

#include <QMetaObject>

std::shared_ptr<GenerationTask> GenerationTask::start(StreamOperation operation)
{
    // deleteLater: the last owner may let go from inside one of the task's own signals.
    std::shared_ptr<GenerationTask> task(new GenerationTask(std::move(operation)),
                                         [](GenerationTask* doomed) { doomed->deleteLater(); });
    task->m_self = task;
    QMetaObject::invokeMethod(task.get(), &GenerationTask::run, Qt::QueuedConnection);
    return task;
}

GenerationTask::GenerationTask(StreamOperation operation)
    : m_operation(std::move(operation))
{ }

GenerationTask::~GenerationTask() = default;

void GenerationTask::cancel()
{
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    // The stream reports its end (without an error) from the event loop; before the stream exists,
    // run() ends the task.
    if (m_stream)
        m_stream->cancel();
}

void GenerationTask::run()
{
    AIVendorService::StreamResult result = m_operation();
    m_operation = nullptr;
    if (auto* error = std::get_if<ServiceError>(&result)) {
        m_finished = true;
        const std::shared_ptr<GenerationTask> self = std::move(m_self);
        Q_EMIT failed(*error);
        return;
    }
    m_stream = std::move(std::get<std::unique_ptr<AIStream>>(result));
    connect(m_stream.get(), &AIStream::elementReceived, this, [this](const StreamElement& element) {
        if (!m_cancelled)
            Q_EMIT elementReceived(element);
    });
    connect(m_stream.get(), &AIStream::finished, this, &GenerationTask::onStreamFinished);
    if (m_cancelled)
        m_stream->cancel();
}

void GenerationTask::onStreamFinished(const std::optional<ServiceError>& error)
{
    if (m_finished)
        return;
    m_finished = true;
    const std::shared_ptr<GenerationTask> self = std::move(m_self);
    if (error && !m_cancelled)
        Q_EMIT failed(*error);
    else
        Q_EMIT ended();
}
