#pragma once

#include "platform/SpeechRecognitionTask.h"

#include <memory>

class PocketsphinxDecoder;
class QtAudioThread;
struct PocketsphinxRecognition;

// A recognition on the decoder thread. Dropping the task does not end it; cancel does.
class PocketsphinxRecognitionTask : public SpeechRecognitionTask
{
public:
    // Starts decoding: the request's audio goes to the decoder as it arrives.
    PocketsphinxRecognitionTask(std::shared_ptr<PocketsphinxRecognition> recognition,
                                std::weak_ptr<QtAudioThread> decoderThread,
                                PocketsphinxDecoder* decoder);

    void cancel() override;

private:
    const std::shared_ptr<PocketsphinxRecognition> m_recognition;
    const std::weak_ptr<QtAudioThread> m_decoderThread;
    PocketsphinxDecoder* const m_decoder;
};
