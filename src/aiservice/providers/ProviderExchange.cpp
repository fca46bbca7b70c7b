#include "aiservice/providers/ProviderExchange.h"

#include <QNetworkAccessManager>

namespace {

// CR, LF or NUL in a header value would end the header early and let the value (a pasted API key) write
// headers of its own. The name of such a header, if there is one.
std::optional<QByteArray> brokenHeader(const QNetworkRequest& request)
{
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
            return name;
    }
    return std::nullopt;
}

} // namespace

ProviderExchange::ProviderExchange(QNetworkAccessManager* manager,
                                   ProviderRequest request,
                                   std::unique_ptr<ExchangeDecoder> decoder,
                                   std::chrono::milliseconds idleTimeout,
                                   QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_request(std::move(request))
    , m_decoder(std::move(decoder))
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this, &ProviderExchange::onTimeout);
    m_yield = [this](StreamElement&& element) {
        if (m_done)
            return false;
        if (onElement)
            onElement(element);
        return !m_done;
    };
}

ProviderExchange::~ProviderExchange()
{
    m_done = true;
    dropReply();
}

void ProviderExchange::start()
{
    if (m_done || m_reply)
        return;
    const QString scheme = m_request.request.url().scheme();
    if (!m_manager || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        fail(transportError(QNetworkReply::ProtocolUnknownError, QStringLiteral("Unsupported server address")));
        return;
    }
    if (const auto name = brokenHeader(m_request.request)) {
        fail(
            transportError(QNetworkReply::ProtocolInvalidOperationError,
                           QStringLiteral("The request header %1 holds a line break").arg(QString::fromLatin1(*name))));
        return;
    }
    m_reply = m_manager->post(m_request.request, m_request.body);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ProviderExchange::onHead);
    connect(m_reply, &QNetworkReply::readyRead, this, &ProviderExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ProviderExchange::onFinished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &ProviderExchange::restartIdleTimer);
    restartIdleTimer();
}

void ProviderExchange::restartIdleTimer()
{
    if (m_idleTimer.interval() > 0)
        m_idleTimer.start();
}

void ProviderExchange::cancel()
{
    m_done = true;
    m_idleTimer.stop();
    dropReply();
}

void ProviderExchange::onHead()
{
    if (m_headSeen || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headSeen = true;
    m_decoder->setStatus(status.toInt());
    if (!m_done)
        restartIdleTimer(); // the head is a sign of life as much as a body byte
}

void ProviderExchange::onReadyRead()
{
    if (m_done || !m_reply)
        return;
    restartIdleTimer();
    onHead();
    feed(m_reply->readAll());
}

bool ProviderExchange::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return !m_done;
    const std::optional<ProviderError> error = m_decoder->feed(bytes, m_yield);
    if (m_done)
        return false;
    if (error) {
        end(error);
        return false;
    }
    return true;
}

void ProviderExchange::onFinished()
{
    if (m_done || !m_reply)
        return;
    m_idleTimer.stop();
    onHead();
    if (!feed(m_reply->readAll()))
        return;
    std::optional<TransportError> failure;
    const int status = m_decoder->status();
    if (m_reply->error() != QNetworkReply::NoError)
        failure = transportError(m_reply->error(), m_reply->errorString());
    else if (m_headSeen && (status < 200 || status > 299))
        // Redirects are not followed (they would carry the key along) and Qt reports them as no error;
        // they are no answer either.
        failure = transportError(QNetworkReply::UnknownContentError,
                                 QStringLiteral("The server replied with status %1").arg(status));
    const std::optional<ProviderError> error = m_decoder->finish(failure, m_yield);
    if (!m_done)
        end(error);
}

void ProviderExchange::onTimeout()
{
    if (m_done)
        return;
    onHead();
    dropReply();
    fail(transportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out")));
}

void ProviderExchange::fail(const TransportError& failure)
{
    // Through the decoder, which turns the failure into its provider's own kind where it has one (Gemini).
    const std::optional<ProviderError> error = m_decoder->finish(failure, m_yield);
    if (!m_done)
        end(error);
}

void ProviderExchange::end(const std::optional<ProviderError>& error)
{
    m_done = true;
    m_idleTimer.stop();
    dropReply();
    if (onEnded)
        onEnded(error);
}

void ProviderExchange::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, &m_idleTimer, nullptr);
    // A reply that failed, or that Qt is about to fail for its error status once its body is in (an error
    // body the decoder already rejected), is torn down by its deletion: aborting it as well ends it twice.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError && status < 400)
        reply->abort();
    // Possibly inside one of the reply's own signals: never delete it here.
    reply->deleteLater();
}

TransportError ProviderExchange::transportError(int code, const QString& description) const
{
    // Qt's texts quote the address, user and password included (an Ollama server behind a proxy).
    QString text = description;
    const QUrl url = m_request.request.url();
    if (!url.userInfo().isEmpty()) {
        const QString safe = url.toString(QUrl::RemoveUserInfo);
        for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
            text.replace(form, safe);
        if (const QString password = url.password(); password.size() >= 3)
            text.replace(password, QStringLiteral("***"));
    }
    return TransportError{code, m_decoder->status(), text};
}
