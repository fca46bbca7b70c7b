#include "prompt/TextToSpeech.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SpeechSynthesizer.h"

#include <optional>

namespace {

const QString kLanguage = QStringLiteral("en-US");
constexpr float kDefaultRate = 0.5f;

} // namespace

TextToSpeech& TextToSpeech::shared()
{
    static TextToSpeech instance;
    return instance;
}

SpeechSynthesizer& TextToSpeech::synthesizer() const
{
    return Platform::speechSynthesizer();
}

void TextToSpeech::observeFailures(SpeechSynthesizer& synthesizer)
{
    if (m_observed == &synthesizer)
        return;
    m_observed = &synthesizer;
    QObject::connect(&synthesizer, &SpeechSynthesizer::speakingFailed, &synthesizer, [](const QString& description) {
        Log::line(lcPrompt(), QStringLiteral("🔴 Failed to start speaking: ") + description);
    });
}

void TextToSpeech::speak(const QString& text)
{
    observeFailures(synthesizer());
    const auto start = [this, &text]() -> std::optional<SpeechError> {
        if (text.isEmpty())
            return SpeechError::emptyInputString;
        const std::optional<SpeechSynthesisVoice> voice = synthesizer().voiceWithLanguage(kLanguage);
        if (!voice)
            return SpeechError::voiceNotAvailable;
        synthesizer().speakUtterance(SpeechUtterance{text, voice, kDefaultRate});
        return std::nullopt;
    };
    if (const std::optional<SpeechError> error = start())
        Log::line(lcPrompt(), QStringLiteral("🔴 Failed to start speaking: ") + toString(*error));
    else
        Log::line(lcPrompt(), QStringLiteral("🟢 Successfully started speaking"));
}

QString toString(TextToSpeech::SpeechError error)
{
    switch (error) {
    case TextToSpeech::SpeechError::emptyInputString:
        return QStringLiteral("emptyInputString");
    case TextToSpeech::SpeechError::voiceNotAvailable:
        return QStringLiteral("voiceNotAvailable");
    }
    return {};
}
