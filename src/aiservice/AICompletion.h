#pragma once

#include "aiservice/AIStream.h"
#include "aiservice/ServiceError.h"

#include <QObject>
#include <QString>
#include <memory>
#include <variant>

// One completion request, as returned by AIVendorService's completion operations: the answer texts of
// a stream's elements, joined without separator.
//
// Reports exactly once, always from the event loop (never from inside the operation or cancel()):
// completed with the whole text when the stream ends normally, failed with the ServiceError the stream
// operation raised (missing key, ...) or the stream ended with. A cancelled completion reports
// completed with the empty text, dropping what had arrived. Destroying it reports nothing.
class AICompletion : public QObject
{
    Q_OBJECT

public:
    explicit AICompletion(std::variant<std::unique_ptr<AIStream>, ServiceError> stream, QObject* parent = nullptr);
    ~AICompletion() override;

    bool isFinished() const { return m_finished; }
    void cancel();

Q_SIGNALS:
    void completed(const QString& text);
    void failed(const ServiceError& error);

private:
    void report(std::variant<QString, ServiceError> result);

    std::unique_ptr<AIStream> m_stream;
    QString m_text;
    bool m_finished = false;
};
