#pragma once

#include <QAudio>
#include <QString>

class QAudioDevice;

// The texts of Qt Multimedia's audio failures, as the speech engines report them.
namespace QtAudioErrors {

QString noInputDevice();
QString noOutputDevice();
QString describe(QAudio::Error error, const QAudioDevice& device);

} // namespace QtAudioErrors
