#pragma once

#include "Deadline.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <memory>

class QTcpSocket;

// A loopback HTTP/1.1 server for tests. Each connection carries one request (the server answers with
// "Connection: close"); replies are scripted in advance and served in order. A reply is sent in pieces,
// each after its own delay, and then ends by closing, by a TCP reset, or by stalling with the connection
// left open. Every request is recorded as received.
//
// With the provider service: point OPENAI_BASE_URL at url("/v1"), ANTHROPIC_BASE_URL at url(), GEMINI_BASE_URL
// at url("/") and the "ollamaServerURL" setting at url(). Link tav_fixture_http.
class FixtureHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Piece
    {
        QByteArray bytes;
        int delayMs = 0; // waited before this piece is written
    };

    enum class Ending
    {
        close, // the body ends normally
        reset, // the connection is reset (RST) after the last piece: the body is cut short
        stall, // nothing more is sent and the connection stays open
    };

    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QList<Piece> pieces;
        bool chunked = true; // chunked transfer coding; otherwise Content-Length
        Ending ending = Ending::close;
        int endDelayMs = 0;  // waited after the last piece before the ending
        int headDelayMs = 0; // waited after the request before the status line and headers

        // A whole body in one piece with Content-Length, as error replies come.
        static Reply body(int status, const QByteArray& contentType, const QByteArray& body);
        // A streamed body, one chunk per piece, each piece delayMs after the one before.
        static Reply stream(const QByteArray& contentType, const QList<QByteArray>& pieces, int delayMs = 5);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as on the request line
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray requestLine() const { return method + ' ' + target + ' ' + version; }
        // The value of a header, case-insensitive name; empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        QJsonObject json() const;
    };

    explicit FixtureHttpServer(QObject* parent = nullptr);
    ~FixtureHttpServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // http://127.0.0.1:<port> followed by path.
    QUrl url(const QString& path = QString()) const;

    void enqueue(Reply reply);

    const QList<Request>& requests() const { return m_requests; }
    // Connections the client closed (or reset) before the server finished its reply.
    int clientAbortCount() const { return m_clientAborts; }

    bool waitForRequests(int count, int timeoutMs = Deadline::desktopStepMs);
    bool waitForClientAbort(int timeoutMs = Deadline::desktopStepMs);

    // A loopback port that nothing listens on: connecting to it is refused.
    static quint16 closedPort();

    // Cuts bytes at the given positions (ascending); cutEvery cuts every size bytes.
    static QList<QByteArray> cut(const QByteArray& bytes, const QList<int>& positions);
    static QList<QByteArray> cutEvery(const QByteArray& bytes, int size);

Q_SIGNALS:
    void requestReceived(int index);
    void clientAborted();

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(Connection* connection);
    void respond(Connection* connection);
    void sendPiece(Connection* connection, int index);
    void finishReply(Connection* connection);

    QTcpServer m_server;
    QList<Reply> m_replies;
    QList<Request> m_requests;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> m_connections;
    int m_clientAborts = 0;
};
