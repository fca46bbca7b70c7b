#pragma once

#include "aiservice/providers/ExchangeDecoder.h"
#include "aiservice/providers/ProviderError.h"
#include "aiservice/providers/ProviderRequest.h"
#include "aiservice/providers/StreamElement.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One HTTP exchange with a provider: posts the request, feeds each piece of the reply to the decoder as
// it arrives, and ends once. The exchange fails when no byte arrives for idleTimeout (zero: no limit).
// A reply status outside 200-299 that the transport does not count as an error (a redirect, never
// followed) ends the exchange as a transport error; so does a header value holding a line break, which
// is never sent. Transport error texts never carry the address's password.
class ProviderExchange : public QObject
{
    Q_OBJECT

public:
    ProviderExchange(QNetworkAccessManager* manager,
                     ProviderRequest request,
                     std::unique_ptr<ExchangeDecoder> decoder,
                     std::chrono::milliseconds idleTimeout,
                     QObject* parent = nullptr);
    ~ProviderExchange() override;

    // Each decoded element, in order; then the end, once, with the error that ended the exchange if any.
    // Neither is called after cancel().
    std::function<void(const StreamElement&)> onElement;
    std::function<void(const std::optional<ProviderError>&)> onEnded;

    // Sends the request. Called from the event loop, never from inside the operation that made the exchange.
    void start();
    // Aborts the transfer; nothing is emitted afterwards.
    void cancel();

private:
    void onHead();
    void onReadyRead();
    void onFinished();
    void onTimeout();
    void restartIdleTimer();
    bool feed(const QByteArray& bytes); // false once the exchange has ended
    void fail(const TransportError& failure);
    void end(const std::optional<ProviderError>& error);
    void dropReply();
    TransportError transportError(int code, const QString& description) const;

    QPointer<QNetworkAccessManager> m_manager;
    ProviderRequest m_request;
    std::unique_ptr<ExchangeDecoder> m_decoder;
    ExchangeDecoder::Yield m_yield;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idleTimer;
    bool m_headSeen = false;
    bool m_done = false;
};
