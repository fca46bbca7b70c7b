#pragma once

#include <QObject>
#include <QString>
#include <memory>

struct PocketsphinxRecognition;
struct cmd_ln_s;
struct ps_decoder_s;

// PocketSphinx with the packaged US English model, on the decoder thread. The model loads with the first
// recognition and stays; one utterance is decoded at a time.
class PocketsphinxDecoder : public QObject
{
    Q_OBJECT

public:
    struct Model
    {
        QString acousticModel;
        QString languageModel;
        QString dictionary;

        static Model packaged();
        bool isInstalled() const;
    };

    static QString canceledDescription() { return QStringLiteral("Recognition request was canceled"); }

    explicit PocketsphinxDecoder(Model model);
    ~PocketsphinxDecoder() override;

    // Decodes what has arrived for the recognition, and ends it when it was cancelled or its audio has ended.
    void process(const std::shared_ptr<PocketsphinxRecognition>& recognition);

    // Loads the model unless loaded; false when it cannot be.
    bool load();

private:
    void endUtterance();

    const Model m_model;
    std::unique_ptr<cmd_ln_s, void (*)(cmd_ln_s*)> m_config;
    std::unique_ptr<ps_decoder_s, void (*)(ps_decoder_s*)> m_decoder;
    bool m_loadFailed = false;
    // The recognition whose utterance is open.
    std::shared_ptr<PocketsphinxRecognition> m_utterance;
};
