#include "platform/linux/speech/EspeakEngine.h"

#include <QHash>
#include <cstring>
#include <espeak-ng/speak_lib.h>

namespace {

// Callback chunks this long come out of synthesis; the first one decides how soon speech is heard.
constexpr int kChunkMilliseconds = 50;

struct Loaded
{
    int sampleRate = 0;
    // Lower-case language code -> voice name.
    QHash<QString, QString> voices;
};

Loaded loadOnce()
{
    Loaded loaded;
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kChunkMilliseconds, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        return loaded;
    loaded.sampleRate = rate;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        // A run of (priority byte, language string) pairs, ended by a zero priority.
        const char* entry = voices[i]->languages;
        while (entry && *entry) {
            const QString language = QString::fromUtf8(entry + 1).toLower();
            if (!loaded.voices.contains(language))
                loaded.voices.insert(language, QString::fromUtf8(voices[i]->name));
            entry += std::strlen(entry + 1) + 2;
        }
    }
    return loaded;
}

const Loaded& engine()
{
    static const Loaded loaded = loadOnce();
    return loaded;
}

} // namespace

namespace EspeakEngine {

bool load()
{
    return engine().sampleRate > 0;
}

int sampleRate()
{
    return engine().sampleRate;
}

std::optional<QString> voiceName(const QString& language)
{
    const auto it = engine().voices.constFind(language.toLower());
    if (it == engine().voices.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace EspeakEngine
