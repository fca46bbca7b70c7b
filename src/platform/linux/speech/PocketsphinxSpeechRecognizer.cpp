#include "platform/linux/speech/PocketsphinxSpeechRecognizer.h"

#include "platform/linux/speech/PocketsphinxRecognition.h"
#include "platform/linux/speech/PocketsphinxRecognitionTask.h"
#include "platform/linux/speech/QtAudioEngine.h"
#include "platform/linux/speech/QtAudioThread.h"

#include <QAudioDevice>
#include <QMediaDevices>

PocketsphinxSpeechRecognizer::PocketsphinxSpeechRecognizer(PocketsphinxDecoder::Model model, QObject* parent)
    : SpeechRecognizer(parent)
    , m_model(std::move(model))
{ }

PocketsphinxSpeechRecognizer::~PocketsphinxSpeechRecognizer() = default;

const std::shared_ptr<QtAudioThread>& PocketsphinxSpeechRecognizer::captureThread()
{
    if (!m_captureThread)
        m_captureThread = std::make_shared<QtAudioThread>(QStringLiteral("speech capture"));
    return m_captureThread;
}

void PocketsphinxSpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus)> handler)
{
    // Listing devices talks to the sound server: on the capture thread, whose answer may take its time.
    captureThread()->post([installed = m_model.isInstalled(), handler = std::move(handler)] {
        if (!installed)
            return handler(AuthorizationStatus::restricted);
        handler(QMediaDevices::audioInputs().isEmpty() ? AuthorizationStatus::denied : AuthorizationStatus::authorized);
    });
}

bool PocketsphinxSpeechRecognizer::supportsLocale(const QString& locale) const
{
    return locale.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0 && m_model.isInstalled();
}

std::shared_ptr<SpeechRecognitionTask>
PocketsphinxSpeechRecognizer::recognitionTask(const QString& locale,
                                              const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request,
                                              SpeechRecognitionResultHandler handler)
{
    auto recognition = std::make_shared<PocketsphinxRecognition>(request, std::move(handler));
    if (!supportsLocale(locale)) {
        PocketsphinxRecognition::report(
            recognition, std::nullopt, QStringLiteral("No speech recognizer for %1").arg(locale));
        return std::make_shared<PocketsphinxRecognitionTask>(recognition, std::weak_ptr<QtAudioThread>(), nullptr);
    }
    if (!m_decoderThread) {
        m_decoderThread = std::make_shared<QtAudioThread>(QStringLiteral("speech decoder"));
        m_decoder = m_decoderThread->adopt(new PocketsphinxDecoder(m_model));
    }
    return std::make_shared<PocketsphinxRecognitionTask>(recognition, m_decoderThread, m_decoder);
}

std::unique_ptr<SpeechAudioEngine> PocketsphinxSpeechRecognizer::makeAudioEngine()
{
    return std::make_unique<QtAudioEngine>(captureThread());
}
