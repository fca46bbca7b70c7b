#pragma once

// What the silent speaker of tests/support/fake-audio.sh plays, recorded from its monitor with parec as
// 16-bit mono samples; null-sink silence is exact zeros. Header-only (QtCore), for the speech tests and the
// speech benchmarks. The samples arrive while the event loop runs.

#include <QByteArray>
#include <QProcess>

class SpeakerRecording
{
public:
    static constexpr int kRate = 22050;

    SpeakerRecording()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_bytes.append(m_process.readAllStandardOutput());
        });
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=fakespk.monitor"),
                         QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"),
                         QStringLiteral("--channels=1"),
                         QStringLiteral("--rate=%1").arg(kRate),
                         QStringLiteral("--latency-msec=2")});
    }
    ~SpeakerRecording()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    SpeakerRecording(const SpeakerRecording&) = delete;
    SpeakerRecording& operator=(const SpeakerRecording&) = delete;

    bool isRecording() { return m_process.waitForStarted(); }
    qsizetype samples() const { return m_bytes.size() / 2; }
    qint16 sample(qsizetype index) const
    {
        return qint16(quint16(quint8(m_bytes[2 * index])) | quint16(quint8(m_bytes[2 * index + 1])) << 8);
    }
    qsizetype soundingSamples(qsizetype from = 0) const
    {
        qsizetype count = 0;
        for (qsizetype i = from; i < samples(); ++i)
            count += sample(i) != 0 ? 1 : 0;
        return count;
    }
    // The index after the last sample that is not silent (from, when none is).
    qsizetype endOfSound(qsizetype from) const
    {
        qsizetype end = from;
        for (qsizetype i = from; i < samples(); ++i) {
            if (sample(i) != 0)
                end = i + 1;
        }
        return end;
    }

private:
    QProcess m_process;
    QByteArray m_bytes;
};
