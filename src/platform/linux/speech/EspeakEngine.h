#pragma once

#include <QString>
#include <optional>

// libespeak-ng, loaded once per process on first use. It keeps global state: after load() has returned, only
// the synthesis thread calls into it.
namespace EspeakEngine {

// Loads the engine and lists its voices; false when its data cannot be found.
bool load();

// The output sample rate (mono, signed 16-bit); 0 before a successful load.
int sampleRate();

// The name of the voice for a language code ("en-US" and "en-us" alike), from the voices found at load.
std::optional<QString> voiceName(const QString& language);

} // namespace EspeakEngine
