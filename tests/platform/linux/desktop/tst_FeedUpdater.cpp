#include "platform/linux/desktop/FeedUpdater.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray appcast(const QList<QByteArray>& items)
{
    QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><title>T</title>";
    for (const QByteArray& item : items)
        feed += "<item>" + item + "</item>";
    return feed + "</channel></rss>";
}

// A loopback https server with a throw-away certificate, answering every request with one reply.
class FeedServer : public QObject
{
public:
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const int rc = QProcess::execute(QStringLiteral("openssl"),
                                         {QStringLiteral("req"),
                                          QStringLiteral("-x509"),
                                          QStringLiteral("-newkey"),
                                          QStringLiteral("ec"),
                                          QStringLiteral("-pkeyopt"),
                                          QStringLiteral("ec_paramgen_curve:prime256v1"),
                                          QStringLiteral("-nodes"),
                                          QStringLiteral("-keyout"),
                                          key,
                                          QStringLiteral("-out"),
                                          cert,
                                          QStringLiteral("-days"),
                                          QStringLiteral("1"),
                                          QStringLiteral("-subj"),
                                          QStringLiteral("/CN=localhost"),
                                          QStringLiteral("-addext"),
                                          QStringLiteral("subjectAltName=DNS:localhost")});
        if (rc != 0)
            return false;
        m_certificates = QSslCertificate::fromPath(cert);
        QFile keyFile(key);
        if (m_certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificates.first());
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
                connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                    m_buffer += socket->readAll();
                    if (!m_buffer.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    m_buffer.clear();
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("https://localhost:%1/appcast.xml").arg(m_server.serverPort()); }
    QSslConfiguration trusting() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(m_certificates);
        return configuration;
    }
    void serve(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QByteArray reply;
    int requests = 0;

private:
    QTemporaryDir m_dir;
    QSslServer m_server;
    QList<QSslCertificate> m_certificates;
    QByteArray m_buffer;
};

} // namespace

class TestFeedUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareVersions_data();
    void compareVersions();
    void newestRelease_data();
    void newestRelease();
    void unusableFeedCannotCheck_data();
    void unusableFeedCannotCheck();
    void checkAgainstARealFeed_data();
    void checkAgainstARealFeed();
    void untrustedServerFails();
};

void TestFeedUpdater::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("numeric, not text") << "1.10"
                                       << "1.9" << 1;
    QTest::newRow("trailing zero") << "1.0"
                                   << "1" << 0;
    QTest::newRow("older") << "1.0.0"
                           << "1.0.1" << -1;
}

void TestFeedUpdater::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = FeedUpdater::compareVersions(a, b);
    QCOMPARE((result > 0) - (result < 0), sign);
}

void TestFeedUpdater::newestRelease_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");

    QTest::newRow("element, newest not first")
        << appcast({"<sparkle:shortVersionString>1.2</sparkle:shortVersionString><link>https://e.x/1.2</link>",
                    "<sparkle:shortVersionString>1.10</sparkle:shortVersionString><link>https://e.x/1.10</link>",
                    "<sparkle:shortVersionString>1.9</sparkle:shortVersionString>"})
        << "1.10"
        << "https://e.x/1.10";
    QTest::newRow("on the enclosure") << appcast(
        {"<link>https://e.x/p</link><enclosure url=\"https://e.x/a.zip\" sparkle:version=\"7\" "
         "sparkle:shortVersionString=\"2.0\"/>"})
                                      << "2.0"
                                      << "https://e.x/p";
    QTest::newRow("build number only") << appcast({"<sparkle:version>3.1</sparkle:version>"}) << "3.1"
                                       << "";
    QTest::newRow("no items") << appcast({}) << ""
                              << "";
    QTest::newRow("not xml") << QByteArray("{\"version\": \"9.9\"}") << ""
                             << "";
    QTest::newRow("cut off") << appcast({"<sparkle:version>3.1</sparkle:version>"}).left(150) << ""
                             << "";
}

void TestFeedUpdater::newestRelease()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, version);
    QFETCH(QString, link);
    const auto release = FeedUpdater::newestRelease(feed);
    QCOMPARE(release.has_value(), !version.isEmpty());
    if (release) {
        QCOMPARE(release->version, version);
        QCOMPARE(release->link, QUrl(link));
    }
}

void TestFeedUpdater::unusableFeedCannotCheck_data()
{
    QTest::addColumn<QString>("feedUrl");
    QTest::addColumn<bool>("warns");
    QTest::newRow("none configured") << QString() << false;
    QTest::newRow("plain http") << QStringLiteral("http://example.com/appcast.xml") << true;
    QTest::newRow("file") << QStringLiteral("file:///tmp/appcast.xml") << true;
    QTest::newRow("garbage") << QStringLiteral("not a url") << true;
}

void TestFeedUpdater::unusableFeedCannotCheck()
{
    QFETCH(QString, feedUrl);
    QFETCH(bool, warns);
    FeedUpdater updater(feedUrl, QStringLiteral("1.0.0"));
    QSignalSpy changed(&updater, &Updater::canCheckForUpdatesChanged);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, "Update feed ignored: only an https address is used");
    updater.startUpdater();
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates(); // does nothing
    QCOMPARE(changed.size(), 0);
}

void TestFeedUpdater::checkAgainstARealFeed_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QUrl>("link");
    QTest::newRow("newer") << appcast(
        {"<sparkle:shortVersionString>1.1.0</sparkle:shortVersionString><link>https://e.x/dl</link>"})
                           << true << QUrl(QStringLiteral("https://e.x/dl"));
    QTest::newRow("newer, link not https is dropped")
        << appcast({"<sparkle:shortVersionString>2</sparkle:shortVersionString><link>file:///bin/sh</link>"}) << true
        << QUrl();
    QTest::newRow("same") << appcast({"<sparkle:shortVersionString>1.0</sparkle:shortVersionString>"}) << false
                          << QUrl();
}

void TestFeedUpdater::checkAgainstARealFeed()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, available);
    QFETCH(QUrl, link);
    FeedServer server;
    QVERIFY(server.start());
    server.serve(feed);
    FeedUpdater updater(server.url(), QStringLiteral("1.0.0"));
    updater.setSslConfiguration(server.trusting());
    QSignalSpy changed(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy found(&updater, &FeedUpdater::updateAvailable);
    QSignalSpy current(&updater, &FeedUpdater::upToDate);

    updater.startUpdater();
    QVERIFY(updater.canCheckForUpdates());
    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates()); // one check at a time
    QTRY_COMPARE_WITH_TIMEOUT(found.size() + current.size(), 1, 60000);
    QVERIFY(updater.canCheckForUpdates());
    QCOMPARE(changed.size(), 3); // true, false while checking, true
    QCOMPARE(server.requests, 1);
    QCOMPARE(found.size(), available ? 1 : 0);
    if (available)
        QCOMPARE(found.first().at(2).toUrl(), link);
}

void TestFeedUpdater::untrustedServerFails()
{
    FeedServer server;
    QVERIFY(server.start());
    server.serve(appcast({"<sparkle:shortVersionString>9</sparkle:shortVersionString>"}));
    FeedUpdater updater(server.url(), QStringLiteral("1.0.0")); // the system roots only
    QSignalSpy failed(&updater, &FeedUpdater::checkFailed);
    QSignalSpy found(&updater, &FeedUpdater::updateAvailable);
    updater.startUpdater();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
    updater.checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 60000);
    QCOMPARE(found.size(), 0);
    QVERIFY(updater.canCheckForUpdates()); // a later check may try again
}

QTEST_MAIN(TestFeedUpdater)
#include "tst_FeedUpdater.moc"
