#include "prompt/SpeechRecognizerViewModel.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/SpeechAudioEngine.h"
#include "platform/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace {

const QString kLocale = QStringLiteral("en-US");
constexpr int kTapBufferSize = 1024;

void log(const QString& line)
{
    Log::line(lcPrompt(), line);
}

} // namespace

struct SpeechRecognizerViewModel::CurrentRequest
{
    QMutex mutex;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
};

SpeechRecognizerViewModel::SpeechRecognizerViewModel(QObject* parent)
    : QObject(parent)
    , m_hasSpeechRecognizer(Platform::speechRecognizer().supportsLocale(kLocale))
    , m_audioEngine(Platform::speechRecognizer().makeAudioEngine())
    , m_recognitionRequest(std::make_shared<CurrentRequest>())
{
    connect(m_audioEngine.get(), &SpeechAudioEngine::started, this, [] {
        log(QStringLiteral("🟢 Audio Engine started successfully"));
    });
    connect(m_audioEngine.get(), &SpeechAudioEngine::startFailed, this, [](const QString& description) {
        log(QStringLiteral("🔴 audioEngine couldn't start because of an error: ") + description);
    });
    requestAuthorization();
}

SpeechRecognizerViewModel::~SpeechRecognizerViewModel()
{
    // Nothing of a recording outlives its machinery: no more buffers, no results for a gone model.
    m_audioEngine->stop();
    m_audioEngine->removeTap();
    if (m_recognitionTask)
        m_recognitionTask->cancel();
}

void SpeechRecognizerViewModel::requestAuthorization()
{
    using Status = SpeechRecognizer::AuthorizationStatus;
    // The answer comes on a thread of the platform; it is logged on the GUI thread, if this model still lives.
    Platform::speechRecognizer().requestAuthorization([self = QPointer(this)](Status status) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, status] {
                if (!self)
                    return;
                switch (status) {
                case Status::notDetermined:
                    log(QStringLiteral("🟡 Speech recognition not yet authorized"));
                    break;
                case Status::denied:
                    log(QStringLiteral("🔴 User denied access to speech recognition"));
                    break;
                case Status::restricted:
                    log(QStringLiteral("🔴 Speech recognition restricted on this device"));
                    break;
                case Status::authorized:
                    log(QStringLiteral("🟢 User authorized access to speech recognition"));
                    break;
                }
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<SpeechAudioBufferRecognitionRequest> SpeechRecognizerViewModel::recognitionRequest() const
{
    const QMutexLocker lock(&m_recognitionRequest->mutex);
    return m_recognitionRequest->request;
}

void SpeechRecognizerViewModel::setRecognitionRequest(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request)
{
    const QMutexLocker lock(&m_recognitionRequest->mutex);
    m_recognitionRequest->request = std::move(request);
}

void SpeechRecognizerViewModel::startRecording()
{
    if (m_recognitionTask) {
        m_recognitionTask->cancel();
        m_recognitionTask.reset();
    }
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->setShouldReportPartialResults(true);
    setRecognitionRequest(request);

    // Results of an earlier recording's task, which may still arrive, are told apart by this number.
    const quint64 recording = ++m_recording;
    if (m_hasSpeechRecognizer) {
        m_recognitionTask = Platform::speechRecognizer().recognitionTask(
            kLocale,
            request,
            [self = QPointer(this), recording](const std::optional<SpeechRecognitionResult>& result,
                                               const std::optional<QString>& error) {
                if (self)
                    self->handleRecognition(recording, result, error);
            });
    }

    const SpeechAudioFormat format = m_audioEngine->inputFormat();
    // The bus takes one tap. The previous recording's tap is still there when its task has not reported its
    // end yet, or when there was no task to report one.
    m_audioEngine->removeTap();
    m_audioEngine->installTap(
        kTapBufferSize, format, [current = m_recognitionRequest](const SpeechAudioBuffer& buffer) {
            std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
            {
                const QMutexLocker lock(&current->mutex);
                request = current->request;
            }
            if (request)
                request->appendAudioPCMBuffer(buffer);
        });
    m_audioEngine->prepare();
    m_audioEngine->start();
}

void SpeechRecognizerViewModel::handleRecognition(quint64 recording,
                                                  const std::optional<SpeechRecognitionResult>& result,
                                                  const std::optional<QString>& error)
{
    if (error)
        log(QStringLiteral("🔴 Recognition error: ") + *error);
    // A task cancelled by a restart ends after the new recording began: its end is not the new one's.
    if (recording != m_recording)
        return;
    if (result)
        setRecognizedText(result->formattedString);
    const bool ended = error.has_value() || (result && result->isFinal);
    if (!ended)
        return;
    m_audioEngine->stop();
    m_audioEngine->removeTap();
    setRecognitionRequest(nullptr);
    m_recognitionTask.reset();
}

void SpeechRecognizerViewModel::setRecognizedText(const QString& text)
{
    if (m_recognizedText == text)
        return;
    m_recognizedText = text;
    Q_EMIT recognizedTextChanged(text);
}
