#include "aiservice/AICompletion.h"

AICompletion::AICompletion(std::variant<std::unique_ptr<AIStream>, ServiceError> stream, QObject* parent)
    : QObject(parent)
{
    if (auto* error = std::get_if<ServiceError>(&stream)) {
        report(*error);
        return;
    }
    m_stream = std::move(std::get<std::unique_ptr<AIStream>>(stream));
    connect(m_stream.get(), &AIStream::elementReceived, this, [this](const StreamElement& element) {
        if (const auto text = element.answerText())
            m_text += *text;
    });
    connect(m_stream.get(), &AIStream::finished, this, [this](const std::optional<ServiceError>& error) {
        if (error)
            report(*error);
        else
            report(m_text);
    });
}

AICompletion::~AICompletion() = default;

void AICompletion::cancel()
{
    if (m_finished)
        return;
    report(QString());
}

void AICompletion::report(std::variant<QString, ServiceError> result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_text.clear();
    if (m_stream) {
        // Possibly inside the stream's own signal: let it go from the event loop.
        disconnect(m_stream.get(), nullptr, this, nullptr);
        m_stream->cancel();
        m_stream.release()->deleteLater();
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            if (const auto* text = std::get_if<QString>(&result))
                Q_EMIT completed(*text);
            else
                Q_EMIT failed(std::get<ServiceError>(result));
        },
        Qt::QueuedConnection);
}
