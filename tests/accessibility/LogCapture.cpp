#include "LogCapture.h"

#include <QByteArrayView>

namespace {
LogCapture* active = nullptr;
QtMessageHandler previousHandler = nullptr;
QStringList* capturedLines = nullptr;
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!active);
    active = this;
    capturedLines = &m_lines;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    previousHandler = m_previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
    capturedLines = nullptr;
    previousHandler = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (capturedLines && context.category && QByteArrayView(context.category) == "tavolinai.accessibility") {
        capturedLines->append(message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}
