#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/speech/PocketsphinxDecoder.h"

#include <memory>

class QtAudioThread;

// Dictation on the user's machine: PocketSphinx with the packaged US English model, fed 16 kHz mono from the
// microphone through Qt Multimedia. Devices are opened on a capture thread and the model is loaded and run on
// a decoder thread, both started with their first use.
class PocketsphinxSpeechRecognizer : public SpeechRecognizer
{
    Q_OBJECT

public:
    explicit PocketsphinxSpeechRecognizer(PocketsphinxDecoder::Model model = PocketsphinxDecoder::Model::packaged(),
                                          QObject* parent = nullptr);
    ~PocketsphinxSpeechRecognizer() override;

    // Authorized with an input device and the model; denied without an input device; restricted without the
    // model.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override;
    bool supportsLocale(const QString& locale) const override;
    std::shared_ptr<SpeechRecognitionTask>
    recognitionTask(const QString& locale,
                    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request,
                    SpeechRecognitionResultHandler handler) override;
    std::unique_ptr<SpeechAudioEngine> makeAudioEngine() override;

private:
    const std::shared_ptr<QtAudioThread>& captureThread();

    const PocketsphinxDecoder::Model m_model;
    std::shared_ptr<QtAudioThread> m_captureThread;
    std::shared_ptr<QtAudioThread> m_decoderThread;
    PocketsphinxDecoder* m_decoder = nullptr;
};
