#pragma once

#include "aiservice/ServiceError.h"
#include "aiservice/providers/StreamElement.h"
#include "settings/AIProvider.h"

#include <QObject>
#include <QPointer>
#include <optional>

class ProviderExchange;

// The stream of one provider request, as returned by AIVendorService's stream operations.
//
// - elementReceived is emitted for each decoded element, in arrival order, always from the event loop:
//   never from inside the operation that returned the stream, nor from inside cancel().
// - finished is emitted exactly once, after the last element: without an error when the reply ended
//   normally or the stream was cancelled, with a ServiceError when the exchange failed (always
//   vendorError of the stream's provider) or when no request could be made once the stream was
//   returned (the error given to failBeforeRequest, such as a key that turned out to be missing).
// - cancel() ends the stream for its consumer at once: no element is emitted after it, the HTTP transfer
//   is aborted, and finished (without an error) follows from the event loop, unless it already came.
// - Destroying the stream cancels it silently: nothing is emitted. It may be destroyed at any time, also
//   from a slot connected to its own signals.
class AIStream : public QObject
{
    Q_OBJECT

public:
    AIStream(AIProvider provider, ProviderExchange* exchange, QObject* parent = nullptr);
    // A stream whose request is not made yet: it waits for attachExchange or failBeforeRequest.
    explicit AIStream(AIProvider provider, QObject* parent = nullptr);
    ~AIStream() override;

    // The request of a waiting stream; the exchange is started from the event loop. A stream already
    // finished or cancelled drops it.
    void attachExchange(ProviderExchange* exchange);
    // Ends a waiting stream with the error, from the event loop. Nothing happens once it has finished.
    void failBeforeRequest(const ServiceError& error);

    AIProvider provider() const { return m_provider; }
    // True once finished has been emitted or cancel() has been called.
    bool isFinished() const { return m_finished; }

    void cancel();

Q_SIGNALS:
    void elementReceived(const StreamElement& element);
    void finished(const std::optional<ServiceError>& error);

private:
    void onEnded(const std::optional<ProviderError>& error);
    void releaseExchange();

    AIProvider m_provider;
    QPointer<ProviderExchange> m_exchange;
    bool m_finished = false;
};
