#include "platform/linux/speech/PocketsphinxRecognitionTask.h"

#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/linux/speech/PocketsphinxDecoder.h"
#include "platform/linux/speech/PocketsphinxRecognition.h"
#include "platform/linux/speech/QtAudioThread.h"

namespace {

// While the decoder thread lives, the decoder on it does too: both end together.
void schedule(const std::weak_ptr<QtAudioThread>& decoderThread,
              PocketsphinxDecoder* decoder,
              const std::weak_ptr<PocketsphinxRecognition>& recognition)
{
    const std::shared_ptr<QtAudioThread> thread = decoderThread.lock();
    if (!thread)
        return;
    thread->post([decoder, recognition] {
        if (const std::shared_ptr<PocketsphinxRecognition> alive = recognition.lock())
            decoder->process(alive);
    });
}

} // namespace

PocketsphinxRecognitionTask::PocketsphinxRecognitionTask(std::shared_ptr<PocketsphinxRecognition> recognition,
                                                         std::weak_ptr<QtAudioThread> decoderThread,
                                                         PocketsphinxDecoder* decoder)
    : m_recognition(std::move(recognition))
    , m_decoderThread(std::move(decoderThread))
    , m_decoder(decoder)
{
    const std::weak_ptr<PocketsphinxRecognition> weak = m_recognition;
    m_recognition->request->setAudioArrivedHandler(
        [thread = m_decoderThread, decoder, weak] { schedule(thread, decoder, weak); });
    // The decoder holds the recognition from its first turn until its end, whoever keeps the task.
    const std::shared_ptr<QtAudioThread> thread = m_decoderThread.lock();
    if (thread)
        thread->post([decoder, recognition = m_recognition] { decoder->process(recognition); });
}

void PocketsphinxRecognitionTask::cancel()
{
    m_recognition->cancelled = true;
    schedule(m_decoderThread, m_decoder, m_recognition);
}
