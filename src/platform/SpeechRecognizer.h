#pragma once

#include "platform/SpeechRecognitionTask.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SpeechAudioBufferRecognitionRequest;
class SpeechAudioEngine;

// Speech to text on the user's machine (the platform's SFSpeechRecognizer), with the microphone capture that
// feeds it (AVAudioEngine). Call on the GUI thread.
class SpeechRecognizer : public QObject
{
    Q_OBJECT

public:
    enum class AuthorizationStatus
    {
        notDetermined,
        denied,
        restricted,
        authorized,
    };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;
    ~SpeechRecognizer() override = default;

    // requestAuthorization: the answer comes later, on any thread.
    virtual void requestAuthorization(std::function<void(AuthorizationStatus)> handler) = 0;

    // initWithLocale: whether there is a recogniser for the locale ("en-US").
    virtual bool supportsLocale(const QString& locale) const = 0;

    // recognitionTaskWithRequest:resultHandler: on the recogniser for the locale. The handler is called on the
    // GUI thread until the task ends.
    virtual std::shared_ptr<SpeechRecognitionTask>
    recognitionTask(const QString& locale,
                    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request,
                    SpeechRecognitionResultHandler handler) = 0;

    // A new AVAudioEngine.
    virtual std::unique_ptr<SpeechAudioEngine> makeAudioEngine() = 0;
};
