#include "platform/linux/speech/PocketsphinxDecoder.h"

#include "platform/SpeechAudioBufferRecognitionRequest.h"
#include "platform/linux/speech/PocketsphinxRecognition.h"

#include <QFileInfo>
#include <pocketsphinx.h>

namespace {

// A partial result is looked for after this much audio (100 ms at 16 kHz).
constexpr qsizetype kHypothesisSamples = 1600;
const SpeechAudioFormat kFormat{16000, 1};

void freeConfig(cmd_ln_t* config)
{
    cmd_ln_free_r(config);
}

void freeDecoder(ps_decoder_t* decoder)
{
    ps_free(decoder);
}

QString hypothesis(ps_decoder_t* decoder)
{
    const char* text = ps_get_hyp(decoder, nullptr);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

PocketsphinxDecoder::Model PocketsphinxDecoder::Model::packaged()
{
    const QString directory = QStringLiteral(TAV_POCKETSPHINX_MODELDIR "/en-us/");
    return {directory + QStringLiteral("en-us"),
            directory + QStringLiteral("en-us.lm.bin"),
            directory + QStringLiteral("cmudict-en-us.dict")};
}

bool PocketsphinxDecoder::Model::isInstalled() const
{
    return QFileInfo(acousticModel).isDir() && QFileInfo(languageModel).isReadable()
        && QFileInfo(dictionary).isReadable();
}

PocketsphinxDecoder::PocketsphinxDecoder(Model model)
    : m_model(std::move(model))
    , m_config(nullptr, freeConfig)
    , m_decoder(nullptr, freeDecoder)
{ }

PocketsphinxDecoder::~PocketsphinxDecoder()
{
    endUtterance();
}

bool PocketsphinxDecoder::load()
{
    if (m_decoder || m_loadFailed)
        return bool(m_decoder);
    const QByteArray acoustic = m_model.acousticModel.toUtf8();
    const QByteArray language = m_model.languageModel.toUtf8();
    const QByteArray dictionary = m_model.dictionary.toUtf8();
    m_config.reset(cmd_ln_init(nullptr,
                               ps_args(),
                               TRUE,
                               "-hmm",
                               acoustic.constData(),
                               "-lm",
                               language.constData(),
                               "-dict",
                               dictionary.constData(),
                               "-logfn",
                               "/dev/null",
                               nullptr));
    if (m_config)
        m_decoder.reset(ps_init(m_config.get()));
    m_loadFailed = !m_decoder;
    return bool(m_decoder);
}

void PocketsphinxDecoder::endUtterance()
{
    if (m_utterance && m_decoder)
        ps_end_utt(m_decoder.get());
    m_utterance.reset();
}

void PocketsphinxDecoder::process(const std::shared_ptr<PocketsphinxRecognition>& recognition)
{
    if (recognition->ended)
        return;
    const auto end = [&recognition](const std::optional<SpeechRecognitionResult>& result,
                                    const std::optional<QString>& error) {
        recognition->ended = true;
        PocketsphinxRecognition::report(recognition, result, error);
    };
    if (recognition->cancelled) {
        if (m_utterance == recognition)
            endUtterance();
        return end(std::nullopt, canceledDescription());
    }
    if (!load())
        return end(std::nullopt,
                   QStringLiteral("The speech model could not be loaded from %1").arg(m_model.acousticModel));
    if (m_utterance != recognition) {
        // One utterance at a time: a newer recognition takes the decoder from an older one.
        if (m_utterance) {
            const std::shared_ptr<PocketsphinxRecognition> older = m_utterance;
            endUtterance();
            older->ended = true;
            PocketsphinxRecognition::report(older, std::nullopt, canceledDescription());
        }
        if (ps_start_utt(m_decoder.get()) < 0)
            return end(std::nullopt, QStringLiteral("The speech recognizer could not start"));
        m_utterance = recognition;
    }

    const SpeechAudioBufferRecognitionRequest::Audio audio = recognition->request->takeAudio();
    const bool partial = recognition->request->shouldReportPartialResults();
    for (const SpeechAudioBuffer& buffer : audio.buffers) {
        if (recognition->cancelled)
            return process(recognition);
        if (!(buffer.format == kFormat)) {
            endUtterance();
            return end(std::nullopt, QStringLiteral("Audio is not 16 kHz mono"));
        }
        ps_process_raw(m_decoder.get(), buffer.samples.constData(), size_t(buffer.samples.size()), FALSE, FALSE);
        recognition->samplesSinceHypothesis += buffer.samples.size();
        if (recognition->samplesSinceHypothesis < kHypothesisSamples)
            continue;
        recognition->samplesSinceHypothesis = 0;
        const QString text = hypothesis(m_decoder.get());
        if (partial && !text.isEmpty() && text != recognition->hypothesis) {
            recognition->hypothesis = text;
            PocketsphinxRecognition::report(recognition, SpeechRecognitionResult{text, false}, std::nullopt);
        }
    }
    if (!audio.ended)
        return;
    ps_end_utt(m_decoder.get());
    m_utterance.reset();
    end(SpeechRecognitionResult{hypothesis(m_decoder.get()), true}, std::nullopt);
}
