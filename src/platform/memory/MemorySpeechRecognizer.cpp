#include "platform/memory/MemorySpeechRecognizer.h"

#include "platform/memory/MemorySpeechAudioEngine.h"
#include "platform/memory/MemorySpeechRecognitionTask.h"

#include <thread>

MemorySpeechRecognizer::~MemorySpeechRecognizer() = default;

MemorySpeechAudioEngine* MemorySpeechRecognizer::audioEngine() const
{
    return qobject_cast<MemorySpeechAudioEngine*>(m_engine.data());
}

void MemorySpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus)> handler)
{
    ++m_authorizationRequests;
    // The platform answers on a thread of its own.
    std::thread answer(std::move(handler), m_status);
    answer.join();
}

bool MemorySpeechRecognizer::supportsLocale(const QString& locale) const
{
    return m_supportsLocale && locale == QLatin1String("en-US");
}

std::shared_ptr<SpeechRecognitionTask>
MemorySpeechRecognizer::recognitionTask(const QString& locale,
                                        const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request,
                                        SpeechRecognitionResultHandler handler)
{
    Q_UNUSED(locale)
    auto task = std::make_shared<MemorySpeechRecognitionTask>(request, std::move(handler));
    m_tasks.append(task);
    return task;
}

std::unique_ptr<SpeechAudioEngine> MemorySpeechRecognizer::makeAudioEngine()
{
    auto engine = std::make_unique<MemorySpeechAudioEngine>();
    m_engine = engine.get();
    return engine;
}
