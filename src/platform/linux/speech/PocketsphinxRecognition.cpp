#include "platform/linux/speech/PocketsphinxRecognition.h"

#include "platform/SpeechAudioBufferRecognitionRequest.h"

#include <QCoreApplication>

PocketsphinxRecognition::PocketsphinxRecognition(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                 SpeechRecognitionResultHandler handler)
    : request(std::move(request))
    , m_handler(std::move(handler))
{ }

void PocketsphinxRecognition::report(const std::shared_ptr<PocketsphinxRecognition>& recognition,
                                     const std::optional<SpeechRecognitionResult>& result,
                                     const std::optional<QString>& error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [recognition, result, error] {
            if (recognition->m_reportedEnd)
                return;
            recognition->m_reportedEnd = error.has_value() || (result && result->isFinal);
            recognition->m_handler(result, error);
        },
        Qt::QueuedConnection);
}
