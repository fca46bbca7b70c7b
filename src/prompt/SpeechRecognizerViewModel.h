#pragma once

#include "platform/SpeechRecognitionTask.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class SpeechAudioBufferRecognitionRequest;
class SpeechAudioEngine;

// The recording machinery of one dictation button: microphone capture into a US English recogniser with
// partial results. Asks for permission when made; loads nothing until the first recording.
class SpeechRecognizerViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString recognizedText READ recognizedText NOTIFY recognizedTextChanged)

public:
    explicit SpeechRecognizerViewModel(QObject* parent = nullptr);
    ~SpeechRecognizerViewModel() override;

    // Cancels the task of a previous recording, then records into a new request.
    void startRecording();

    // The latest transcription; a new recording keeps the previous one until its first result.
    QString recognizedText() const { return m_recognizedText; }

    bool hasSpeechRecognizer() const { return m_hasSpeechRecognizer; }
    SpeechAudioEngine& audioEngine() const { return *m_audioEngine; }
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> recognitionRequest() const;
    const std::shared_ptr<SpeechRecognitionTask>& recognitionTask() const { return m_recognitionTask; }

Q_SIGNALS:
    void recognizedTextChanged(const QString& text);

private:
    struct CurrentRequest;

    void requestAuthorization();
    void setRecognitionRequest(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request);
    void handleRecognition(quint64 recording,
                           const std::optional<SpeechRecognitionResult>& result,
                           const std::optional<QString>& error);
    void setRecognizedText(const QString& text);

    const bool m_hasSpeechRecognizer;
    const std::unique_ptr<SpeechAudioEngine> m_audioEngine;
    // Shared with the tap's block, which reads it on the capture thread.
    const std::shared_ptr<CurrentRequest> m_recognitionRequest;
    std::shared_ptr<SpeechRecognitionTask> m_recognitionTask;
    quint64 m_recording = 0;
    QString m_recognizedText;
};
