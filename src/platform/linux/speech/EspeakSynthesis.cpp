#include "platform/linux/speech/EspeakSynthesis.h"

#include "platform/linux/speech/QtAudioPcmQueue.h"

#include <espeak-ng/speak_lib.h>

namespace {

struct Synthesis
{
    QtAudioPcmQueue* queue;
    quint64 utterance;
};

// Returning 1 aborts the synthesis.
int onSamples(short* samples, int count, espeak_EVENT* events)
{
    const auto* synthesis = static_cast<const Synthesis*>(events->user_data);
    if (!samples || count <= 0)
        return synthesis->queue->isCancelled(synthesis->utterance) ? 1 : 0;
    const bool wanted = synthesis->queue->append(
        synthesis->utterance, reinterpret_cast<const char*>(samples), qsizetype(count) * qsizetype(sizeof(short)));
    return wanted ? 0 : 1;
}

} // namespace

EspeakSynthesis::EspeakSynthesis(std::shared_ptr<QtAudioPcmQueue> queue)
    : m_queue(std::move(queue))
{ }

void EspeakSynthesis::synthesize(quint64 utterance, const QString& text, const QString& language, int wordsPerMinute)
{
    if (!m_queue->isCancelled(utterance)) {
        const QByteArray languageName = language.toLower().toUtf8();
        espeak_VOICE voice{};
        voice.languages = languageName.constData();
        espeak_SetVoiceByProperties(&voice);
        espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
        espeak_SetSynthCallback(onSamples);
        const QByteArray utf8 = text.toUtf8();
        Synthesis synthesis{m_queue.get(), utterance};
        // A failure leaves the utterance without audio; it then ends as soon as it starts.
        espeak_Synth(
            utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &synthesis);
    }
    m_queue->finish(utterance);
}
