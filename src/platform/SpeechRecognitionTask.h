#pragma once

#include <QString>
#include <functional>
#include <optional>

// A transcription the recogniser reports (the platform's SFSpeechRecognitionResult).
struct SpeechRecognitionResult
{
    // bestTranscription formattedString.
    QString formattedString;
    bool isFinal = false;
};

// The result handler of a recognition task: an optional result and an optional error description, any number
// of times, ending with a final result or an error. Called on the GUI thread.
using SpeechRecognitionResultHandler =
    std::function<void(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error)>;

// One running recognition (the platform's SFSpeechRecognitionTask). It lives until it has reported its end,
// whether or not its creator keeps it.
class SpeechRecognitionTask
{
public:
    virtual ~SpeechRecognitionTask() = default;

    // cancel: the task ends soon, reporting an error (or the final result, when it had finished first).
    virtual void cancel() = 0;
};
