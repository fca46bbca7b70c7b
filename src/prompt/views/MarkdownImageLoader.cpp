#include "prompt/views/MarkdownImageLoader.h"

#include "platform/Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

MarkdownImageLoader::MarkdownImageLoader(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setTransferTimeout(15000);
}

bool MarkdownImageLoader::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

std::optional<QImage> MarkdownImageLoader::image(const QUrl& url)
{
    if (const auto it = m_images.constFind(url); it != m_images.constEnd())
        return it.value();
    if (!isWebUrl(url) || m_requested.contains(url))
        return std::nullopt;
    m_requested.insert(url);
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaximumBytes || total > kMaximumBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finished(reply, url); });
    return std::nullopt;
}

void MarkdownImageLoader::finished(QNetworkReply* reply, const QUrl& url)
{
    reply->deleteLater();
    // A redirect may only have led to another web address.
    if (reply->error() != QNetworkReply::NoError || !isWebUrl(reply->url())) {
        Log::warning(lcPrompt(), QStringLiteral("Image not loaded: %1").arg(reply->errorString()));
        Q_EMIT imageFailed(url);
        return;
    }
    QByteArray data = reply->read(kMaximumBytes + 1);
    if (data.size() > kMaximumBytes) {
        Q_EMIT imageFailed(url);
        return;
    }
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaximumDecodedMegabytes);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        Q_EMIT imageFailed(url);
        return;
    }
    m_images.insert(url, decoded);
    Q_EMIT imageLoaded(url);
}
