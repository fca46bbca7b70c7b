#pragma once

// The prompt panel's log lines as a test sees them, and the in-memory speech engines installed for a test.

#include "platform/Platform.h"
#include "platform/memory/MemorySpeechRecognizer.h"
#include "platform/memory/MemorySpeechSynthesizer.h"

#include <QByteArrayView>
#include <QStringList>
#include <memory>

// Collects the lines logged in the prompt panel's category while it lives (one at a time).
class PromptLog
{
public:
    PromptLog()
    {
        Q_ASSERT(!s_active);
        s_active = this;
        m_previous = qInstallMessageHandler(&PromptLog::handler);
    }
    ~PromptLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    PromptLog(const PromptLog&) = delete;
    PromptLog& operator=(const PromptLog&) = delete;

    QStringList lines() const { return m_lines; }
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QByteArrayView(context.category) == "tavolinai.prompt") {
            s_active->m_lines.append(message);
            return;
        }
        s_active->m_previous(type, context, message);
    }

    static inline PromptLog* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// The in-memory synthesizer and recogniser, installed while this lives.
struct MemorySpeech
{
    std::shared_ptr<MemorySpeechSynthesizer> synthesizer = std::make_shared<MemorySpeechSynthesizer>();
    std::shared_ptr<MemorySpeechRecognizer> recognizer = std::make_shared<MemorySpeechRecognizer>();

    MemorySpeech()
    {
        PlatformServices services;
        services.speechSynthesizer = synthesizer;
        services.speechRecognizer = recognizer;
        Platform::install(services);
    }
    ~MemorySpeech() { Platform::install({}); }
};
