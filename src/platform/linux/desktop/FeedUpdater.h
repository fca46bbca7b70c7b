#pragma once

#include "platform/Updater.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Update checks against a release feed (an RSS appcast: one <item> per release with its version in
// <sparkle:shortVersionString> or <sparkle:version>, or on its <enclosure>, and a <link>). Only an https
// feed is used; nothing downloaded is ever run: a newer release is announced with the page it links to.
class FeedUpdater : public Updater
{
    Q_OBJECT
public:
    struct Release
    {
        QString version;
        QUrl link;
    };

    // feedUrl is the information dictionary's "SUFeedURL"; empty means updates are not configured.
    FeedUpdater(QString feedUrl, QString currentVersion, QObject* parent = nullptr);
    ~FeedUpdater() override;

    // True once started with a usable feed, except while a check runs.
    bool canCheckForUpdates() const override;
    void startUpdater() override;
    void checkForUpdates() override;

    // The TLS set-up of the feed requests (extra trusted roots in tests).
    void setSslConfiguration(const QSslConfiguration& configuration) { m_sslConfiguration = configuration; }

    // The newest release the feed lists; none when it lists none or is not a feed.
    static std::optional<Release> newestRelease(const QByteArray& feed);
    // Negative, zero or positive as a is older, the same as or newer than b ("1.10" > "1.9", "1.0" == "1").
    static int compareVersions(const QString& a, const QString& b);

private:
    void setCanCheck(bool canCheck);
    void finishCheck(QNetworkReply* reply);
    void fail(const QString& reason);

    const QString m_feedUrl;
    const QString m_currentVersion;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    // None: the system's, which is only loaded (the TLS library and every trusted certificate) at the first
    // check, not at start.
    std::optional<QSslConfiguration> m_sslConfiguration;
    bool m_started = false;
    bool m_canCheck = false;
};
