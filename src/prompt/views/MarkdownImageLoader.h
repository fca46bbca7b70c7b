#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Loads the web images of an answer in the background: http and https only, at most kMaximumBytes each,
// decoded with a bounded allocation. A failed image is not asked for again.
class MarkdownImageLoader : public QObject
{
    Q_OBJECT

public:
    explicit MarkdownImageLoader(QObject* parent = nullptr);

    // The image when it has arrived; otherwise starts loading it (once) and answers nothing.
    std::optional<QImage> image(const QUrl& url);

    // An http or https address with a host: the only images an answer may show.
    static bool isWebUrl(const QUrl& url);

    static constexpr qint64 kMaximumBytes = 8 * 1024 * 1024;
    static constexpr int kMaximumDecodedMegabytes = 64;

Q_SIGNALS:
    void imageLoaded(const QUrl& url);
    // Not loaded: a network error, too large, or not an image.
    void imageFailed(const QUrl& url);

private:
    void finished(QNetworkReply* reply, const QUrl& url);

    QNetworkAccessManager* m_network;
    QHash<QUrl, QImage> m_images;
    QSet<QUrl> m_requested;
};
