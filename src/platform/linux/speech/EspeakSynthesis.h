#pragma once

#include <QObject>
#include <memory>

class QtAudioPcmQueue;

// Synthesis with libespeak-ng on a thread of its own, into the queue the playback takes from. An utterance
// cancelled in the queue ends its synthesis within a chunk.
class EspeakSynthesis : public QObject
{
    Q_OBJECT

public:
    explicit EspeakSynthesis(std::shared_ptr<QtAudioPcmQueue> queue);

    // On the synthesis thread, after EspeakEngine::load() succeeded.
    void synthesize(quint64 utterance, const QString& text, const QString& language, int wordsPerMinute);

private:
    const std::shared_ptr<QtAudioPcmQueue> m_queue;
};
