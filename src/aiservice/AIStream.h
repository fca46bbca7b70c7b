#pragma once

#include "aiservice/ServiceError.h"
#include "aiservice/StreamElement.h"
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
//   normally or the stream was cancelled, with a ServiceError (always vendorError of the stream's
//   provider) when the exchange failed.
// - cancel() ends the stream for its consumer at once: no element is emitted after it, the HTTP transfer
//   is aborted, and finished (without an error) follows from the event loop, unless it already came.
// - Destroying the stream cancels it silently: nothing is emitted. It may be destroyed at any time, also
//   from a slot connected to its own signals.
class AIStream : public QObject
{
    Q_OBJECT

public:
    AIStream(AIProvider provider, ProviderExchange* exchange, QObject* parent = nullptr);
    ~AIStream() override;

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
