#pragma once

#include "platform/SpeechRecognitionTask.h"

#include <QObject>
#include <memory>

class SpeechAudioBufferRecognitionRequest;

// A recognition the test drives: it reports what the test says, and a cancel ends it with an error on the
// next turn of the event loop.
class MemorySpeechRecognitionTask : public QObject, public SpeechRecognitionTask
{
    Q_OBJECT

public:
    MemorySpeechRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                SpeechRecognitionResultHandler handler);

    static QString canceledDescription() { return QStringLiteral("Recognition request was canceled"); }

    // Hands a result or an error to the handler, as the recogniser would; nothing once the task has ended.
    void report(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error);
    void reportPartial(const QString& text) { report(SpeechRecognitionResult{text, false}, std::nullopt); }

    bool isCanceled() const { return m_canceled; }
    bool hasEnded() const { return m_ended; }
    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request() const { return m_request; }

    void cancel() override;

private:
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> m_request;
    SpeechRecognitionResultHandler m_handler;
    bool m_canceled = false;
    bool m_ended = false;
};
