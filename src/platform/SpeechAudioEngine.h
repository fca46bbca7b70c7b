#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The format of captured audio: signed 16-bit samples, interleaved.
struct SpeechAudioFormat
{
    int sampleRate = 16000;
    int channelCount = 1;

    friend bool operator==(const SpeechAudioFormat&, const SpeechAudioFormat&) = default;
};

// One buffer of captured audio (the platform's AVAudioPCMBuffer).
struct SpeechAudioBuffer
{
    SpeechAudioFormat format;
    QList<qint16> samples;

    qsizetype frameLength() const { return format.channelCount > 0 ? samples.size() / format.channelCount : 0; }
};

// The block of a tap: runs on the capture thread for every buffer.
using SpeechAudioTapBlock = std::function<void(const SpeechAudioBuffer&)>;

// Microphone capture (the platform's AVAudioEngine with its input node). Call on the GUI thread; opening the
// device happens elsewhere and its outcome arrives as a signal.
class SpeechAudioEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SpeechAudioEngine() override = default;

    // inputNode outputFormatForBus: 0.
    virtual SpeechAudioFormat inputFormat() const = 0;

    // inputNode installTapOnBus: 0 bufferSize:format:block:. The bus takes one tap: false while one is installed.
    virtual bool installTap(int bufferSize, const SpeechAudioFormat& format, SpeechAudioTapBlock block) = 0;
    // inputNode removeTapOnBus: 0. Once it returns, the block is not called again.
    virtual void removeTap() = 0;
    virtual bool hasTap() const = 0;

    // prepare, startAndReturnError: the outcome arrives as started() or startFailed().
    virtual void prepare() = 0;
    virtual void start() = 0;
    // stop: capture ends; the tap stays installed.
    virtual void stop() = 0;

Q_SIGNALS:
    void started();
    void startFailed(const QString& errorDescription);
};
