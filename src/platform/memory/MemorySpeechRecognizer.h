#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QPointer>

class MemorySpeechAudioEngine;
class MemorySpeechRecognitionTask;

// The recogniser of a test: its permission answer and locale support are set by the test, its tasks and audio
// engines are kept for the test to drive.
class MemorySpeechRecognizer : public SpeechRecognizer
{
    Q_OBJECT

public:
    using SpeechRecognizer::SpeechRecognizer;
    ~MemorySpeechRecognizer() override;

    void setAuthorizationStatus(AuthorizationStatus status) { m_status = status; }
    void setSupportsLocale(bool supports) { m_supportsLocale = supports; }
    int authorizationRequests() const { return m_authorizationRequests; }

    // Every task made, oldest first; they stay alive for the test.
    QList<std::shared_ptr<MemorySpeechRecognitionTask>> tasks() const { return m_tasks; }
    // The engine made last, while it lives.
    MemorySpeechAudioEngine* audioEngine() const;

    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override;
    bool supportsLocale(const QString& locale) const override;
    std::shared_ptr<SpeechRecognitionTask>
    recognitionTask(const QString& locale,
                    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request,
                    SpeechRecognitionResultHandler handler) override;
    std::unique_ptr<SpeechAudioEngine> makeAudioEngine() override;

private:
    AuthorizationStatus m_status = AuthorizationStatus::authorized;
    bool m_supportsLocale = true;
    int m_authorizationRequests = 0;
    QList<std::shared_ptr<MemorySpeechRecognitionTask>> m_tasks;
    QPointer<SpeechAudioEngine> m_engine;
};
