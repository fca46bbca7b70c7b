#include "platform/linux/speech/QtAudioErrors.h"

#include <QAudioDevice>

namespace QtAudioErrors {

QString noInputDevice()
{
    return QStringLiteral("No audio input device is available (is a sound server running?)");
}

QString noOutputDevice()
{
    return QStringLiteral("No audio output device is available (is a sound server running?)");
}

QString describe(QAudio::Error error, const QAudioDevice& device)
{
    const QString name = device.description();
    switch (error) {
    case QAudio::NoError:
        break;
    case QAudio::OpenError:
        return QStringLiteral("The audio device \"%1\" could not be opened").arg(name);
    case QAudio::IOError:
        return QStringLiteral("The audio device \"%1\" failed while in use").arg(name);
    case QAudio::UnderrunError:
        return QStringLiteral("The audio device \"%1\" ran out of data").arg(name);
    case QAudio::FatalError:
        return QStringLiteral("The audio device \"%1\" is no longer usable").arg(name);
    }
    return QStringLiteral("The audio device \"%1\" could not be started").arg(name);
}

} // namespace QtAudioErrors
