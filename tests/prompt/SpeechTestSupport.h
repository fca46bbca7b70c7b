#pragma once

// The prompt panel's log lines as a test sees them, and the in-memory speech engines installed for a test.

#include "support/MemoryDesktop.h"

#include <QByteArrayView>
#include <QStringList>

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

// The in-memory synthesizer and recogniser, installed with the rest of the in-memory desktop while this lives.
struct MemorySpeech
{
    MemoryDesktop desktop;
    const std::shared_ptr<MemorySpeechSynthesizer>& synthesizer = desktop.speechSynthesizer;
    const std::shared_ptr<MemorySpeechRecognizer>& recognizer = desktop.speechRecognizer;
};
