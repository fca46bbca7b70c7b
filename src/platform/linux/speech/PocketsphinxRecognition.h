#pragma once

#include "platform/SpeechRecognitionTask.h"

#include <QString>
#include <atomic>
#include <memory>

class SpeechAudioBufferRecognitionRequest;

// The state of one recognition, shared by its task (GUI thread) and the decoder (decoder thread).
struct PocketsphinxRecognition
{
    PocketsphinxRecognition(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                            SpeechRecognitionResultHandler handler);

    const std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    std::atomic<bool> cancelled{false};

    // Decoder thread only.
    bool ended = false;
    QString hypothesis;
    qsizetype samplesSinceHypothesis = 0;

    // Hands a result or an error to the handler on the GUI thread; nothing after the end has been handed over.
    static void report(const std::shared_ptr<PocketsphinxRecognition>& recognition,
                       const std::optional<SpeechRecognitionResult>& result,
                       const std::optional<QString>& error);

private:
    // GUI thread only.
    SpeechRecognitionResultHandler m_handler;
    bool m_reportedEnd = false;
};
