#include "aiservice/AIStream.h"

#include "aiservice/providers/ProviderExchange.h"

namespace {

ServiceError::VendorError::Case vendorCase(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return ServiceError::VendorError::Case::openAI;
    case AIProvider::anthropic:
        return ServiceError::VendorError::Case::anthropic;
    case AIProvider::gemini:
        return ServiceError::VendorError::Case::gemini;
    case AIProvider::ollama:
        break;
    }
    return ServiceError::VendorError::Case::ollama;
}

} // namespace

AIStream::AIStream(AIProvider provider, ProviderExchange* exchange, QObject* parent)
    : AIStream(provider, parent)
{
    attachExchange(exchange);
}

AIStream::AIStream(AIProvider provider, QObject* parent)
    : QObject(parent)
    , m_provider(provider)
{ }

void AIStream::attachExchange(ProviderExchange* exchange)
{
    if (m_finished || m_exchange) {
        exchange->cancel();
        exchange->deleteLater();
        return;
    }
    m_exchange = exchange;
    exchange->onElement = [this](const StreamElement& element) {
        if (!m_finished)
            Q_EMIT elementReceived(element);
    };
    exchange->onEnded = [this](const std::optional<ProviderError>& error) { onEnded(error); };
    QMetaObject::invokeMethod(exchange, &ProviderExchange::start, Qt::QueuedConnection);
}

void AIStream::failBeforeRequest(const ServiceError& error)
{
    if (m_finished)
        return;
    m_finished = true;
    releaseExchange();
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT finished(error); }, Qt::QueuedConnection);
}

AIStream::~AIStream()
{
    releaseExchange();
}

void AIStream::releaseExchange()
{
    if (!m_exchange)
        return;
    m_exchange->cancel();
    // Possibly inside one of the exchange's own calls: never delete it here.
    m_exchange->deleteLater();
    m_exchange = nullptr;
}

void AIStream::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    releaseExchange();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT finished(std::nullopt); }, Qt::QueuedConnection);
}

void AIStream::onEnded(const std::optional<ProviderError>& error)
{
    if (m_finished)
        return;
    m_finished = true;
    releaseExchange();
    if (error)
        Q_EMIT finished(ServiceError::vendorError(vendorCase(m_provider), *error));
    else
        Q_EMIT finished(std::nullopt);
}
