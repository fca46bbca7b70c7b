#include "platform/linux/desktop/FeedUpdater.h"

#include "platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {

constexpr qint64 maximumFeedSize = 2 * 1024 * 1024;
constexpr int transferTimeoutMs = 30000;
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isUsableFeed(const QUrl& url)
{
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

} // namespace

FeedUpdater::FeedUpdater(QString feedUrl, QString currentVersion, QObject* parent)
    : Updater(parent)
    , m_feedUrl(std::move(feedUrl))
    , m_currentVersion(std::move(currentVersion))
    , m_network(new QNetworkAccessManager(this))
{ }

FeedUpdater::~FeedUpdater()
{
    if (m_reply)
        m_reply->abort();
}

bool FeedUpdater::canCheckForUpdates() const
{
    return m_canCheck;
}

void FeedUpdater::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

void FeedUpdater::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    const QUrl url(m_feedUrl);
    if (m_feedUrl.isEmpty())
        return; // updates not configured for this build
    if (!isUsableFeed(url)) {
        Log::warning(lcPlatform(), QStringLiteral("Update feed ignored: only an https address is used"));
        return;
    }
    setCanCheck(true);
}

void FeedUpdater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    setCanCheck(false);
    QNetworkRequest request{QUrl(m_feedUrl)};
    if (m_sslConfiguration)
        request.setSslConfiguration(*m_sslConfiguration);
    request.setTransferTimeout(transferTimeoutMs);
    // Never follow a redirect from https to anything weaker.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumFeedSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

void FeedUpdater::finishCheck(QNetworkReply* reply)
{
    reply->deleteLater();
    setCanCheck(true);
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    const std::optional<Release> newest = newestRelease(reply->readAll());
    if (!newest) {
        fail(QStringLiteral("The update feed lists no release."));
        return;
    }
    if (compareVersions(newest->version, m_currentVersion) > 0) {
        // The feed comes from outside: only a web page is ever opened from it.
        const QUrl link = newest->link.scheme() == QStringLiteral("https") ? newest->link : QUrl();
        Q_EMIT updateAvailable(newest->version, m_currentVersion, link);
        return;
    }
    Q_EMIT upToDate(m_currentVersion);
}

void FeedUpdater::fail(const QString& reason)
{
    Log::warning(lcPlatform(), QStringLiteral("Update check failed: ") + reason);
    Q_EMIT checkFailed(reason);
}

std::optional<FeedUpdater::Release> FeedUpdater::newestRelease(const QByteArray& feed)
{
    QXmlStreamReader xml(feed);
    std::optional<Release> newest;
    bool inItem = false;
    Release item;
    QString buildVersion;
    const auto finishItem = [&] {
        const QString version = item.version.isEmpty() ? buildVersion : item.version;
        if (!version.isEmpty() && (!newest || compareVersions(version, newest->version) > 0))
            newest = Release{version, item.link};
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QStringLiteral("item") && xml.namespaceUri().isEmpty()) {
                inItem = true;
                item = {};
                buildVersion.clear();
            } else if (!inItem) {
                continue;
            } else if (xml.namespaceUri() == sparkleNamespace && name == QStringLiteral("shortVersionString")) {
                item.version = xml.readElementText().trimmed();
            } else if (xml.namespaceUri() == sparkleNamespace && name == QStringLiteral("version")) {
                buildVersion = xml.readElementText().trimmed();
            } else if (name == QStringLiteral("link") && xml.namespaceUri().isEmpty()) {
                item.link = QUrl(xml.readElementText().trimmed());
            } else if (name == QStringLiteral("enclosure")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                if (item.version.isEmpty())
                    item.version = attributes.value(sparkleNamespace, QStringLiteral("shortVersionString")).toString();
                if (buildVersion.isEmpty())
                    buildVersion = attributes.value(sparkleNamespace, QStringLiteral("version")).toString();
            }
        } else if (token == QXmlStreamReader::EndElement && inItem && xml.name() == QStringLiteral("item")) {
            inItem = false;
            finishItem();
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return newest;
}

int FeedUpdater::compareVersions(const QString& a, const QString& b)
{
    return QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                   QVersionNumber::fromString(b).normalized());
}
