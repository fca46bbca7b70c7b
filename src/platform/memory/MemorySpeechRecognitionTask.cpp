#include "platform/memory/MemorySpeechRecognitionTask.h"

#include <QTimer>

MemorySpeechRecognitionTask::MemorySpeechRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                         SpeechRecognitionResultHandler handler)
    : m_request(std::move(request))
    , m_handler(std::move(handler))
{ }

void MemorySpeechRecognitionTask::report(const std::optional<SpeechRecognitionResult>& result,
                                         const std::optional<QString>& error)
{
    if (m_ended)
        return;
    m_ended = error.has_value() || (result && result->isFinal);
    // The handler may drop its owner's last reference to this task.
    const SpeechRecognitionResultHandler handler = m_handler;
    handler(result, error);
}

void MemorySpeechRecognitionTask::cancel()
{
    if (m_canceled || m_ended)
        return;
    m_canceled = true;
    QTimer::singleShot(0, this, [this] { report(std::nullopt, canceledDescription()); });
}
