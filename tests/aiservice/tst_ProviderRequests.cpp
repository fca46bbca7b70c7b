#include "aiservice/providers/ProviderRequest.h"

#include <QTest>

// The base addresses: the providers' published hosts unless the client libraries' variables say otherwise.
class ProviderRequestsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseAddresses_data();
    void baseAddresses();
};

void ProviderRequestsTest::baseAddresses_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value"); // "<unset>" leaves the variable out
    QTest::addColumn<QString>("requestURL");

    QTest::newRow("openai default") << QByteArray("OPENAI_BASE_URL") << QByteArray("<unset>")
                                    << "https://api.openai.com/v1/chat/completions";
    QTest::newRow("openai override with slash")
        << QByteArray("OPENAI_BASE_URL") << QByteArray("http://10.0.0.2:8080/v1/")
        << "http://10.0.0.2:8080/v1/chat/completions";
    QTest::newRow("openai empty override")
        << QByteArray("OPENAI_BASE_URL") << QByteArray("") << "https://api.openai.com/v1/chat/completions";
    QTest::newRow("openai override without host")
        << QByteArray("OPENAI_BASE_URL") << QByteArray("not a url") << "https://api.openai.com/v1/chat/completions";
    QTest::newRow("anthropic default") << QByteArray("ANTHROPIC_BASE_URL") << QByteArray("<unset>")
                                       << "https://api.anthropic.com/v1/messages";
    QTest::newRow("anthropic override") << QByteArray("ANTHROPIC_BASE_URL")
                                        << QByteArray("https://proxy.example/anthropic")
                                        << "https://proxy.example/anthropic/v1/messages";
    QTest::newRow("gemini default")
        << QByteArray("GEMINI_BASE_URL") << QByteArray("<unset>")
        << "https://generativelanguage.googleapis.com/v1beta/models/gemini-pro:streamGenerateContent?alt=sse";
    QTest::newRow("gemini override") << QByteArray("GEMINI_BASE_URL") << QByteArray("http://127.0.0.1:9")
                                     << "http://127.0.0.1:9/v1beta/models/gemini-pro:streamGenerateContent?alt=sse";
}

void ProviderRequestsTest::baseAddresses()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, requestURL);
    if (value == "<unset>")
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), value);

    const QList<ChatStreamRequest::Message> messages{{ChatStreamRequest::Message::Role::user, QStringLiteral("U"), {}}};
    QUrl url;
    if (variable == "OPENAI_BASE_URL")
        url = ProviderRequests::openAI(
                  ProviderRequests::openAIBaseURL(), QStringLiteral("k"), QStringLiteral("gpt-4o"), messages)
                  .request.url();
    else if (variable == "ANTHROPIC_BASE_URL")
        url = ProviderRequests::anthropic(
                  ProviderRequests::anthropicBaseURL(), QStringLiteral("k"), QStringLiteral("m"), QString(), messages)
                  .request.url();
    else
        url = ProviderRequests::gemini(ProviderRequests::geminiBaseURL(),
                                       QStringLiteral("k"),
                                       QStringLiteral("gemini-pro"),
                                       QStringLiteral("S"),
                                       QStringLiteral("U"))
                  .request.url();
    qunsetenv(variable.constData());
    QCOMPARE(url.toString(QUrl::FullyEncoded), requestURL);
}

QTEST_GUILESS_MAIN(ProviderRequestsTest)
#include "tst_ProviderRequests.moc"
