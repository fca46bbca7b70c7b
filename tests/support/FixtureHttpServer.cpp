#include "FixtureHttpServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <sys/socket.h>

struct FixtureHttpServer::Connection
{
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    Reply reply;
    bool responding = false;
    bool done = false; // the server finished or gave up on its reply
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 529:
        return "Overloaded";
    default:
        return "Status";
    }
}

} // namespace

FixtureHttpServer::Reply
FixtureHttpServer::Reply::body(int status, const QByteArray& contentType, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", contentType}};
    reply.pieces = {Piece{body, 0}};
    reply.chunked = false;
    return reply;
}

FixtureHttpServer::Reply
FixtureHttpServer::Reply::stream(const QByteArray& contentType, const QList<QByteArray>& pieces, int delayMs)
{
    Reply reply;
    reply.headers = {{"Content-Type", contentType}, {"Cache-Control", "no-cache"}};
    for (const QByteArray& bytes : pieces)
        reply.pieces.append(Piece{bytes, delayMs});
    return reply;
}

QByteArray FixtureHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FixtureHttpServer::Request::hasHeader(const QByteArray& name) const
{
    return std::any_of(headers.cbegin(), headers.cend(), [&](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QJsonObject FixtureHttpServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FixtureHttpServer::FixtureHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FixtureHttpServer::onNewConnection);
}

FixtureHttpServer::~FixtureHttpServer()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.key();
    }
}

bool FixtureHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 FixtureHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl FixtureHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FixtureHttpServer::enqueue(Reply reply)
{
    m_replies.append(std::move(reply));
}

bool FixtureHttpServer::waitForRequests(int count, int timeoutMs)
{
    QSignalSpy spy(this, &FixtureHttpServer::requestReceived);
    QElapsedTimer timer;
    timer.start();
    while (m_requests.size() < count && timer.elapsed() < timeoutMs)
        spy.wait(int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
    return m_requests.size() >= count;
}

bool FixtureHttpServer::waitForClientAbort(int timeoutMs)
{
    if (m_clientAborts > 0)
        return true;
    QSignalSpy spy(this, &FixtureHttpServer::clientAborted);
    return spy.wait(timeoutMs);
}

quint16 FixtureHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QList<QByteArray> FixtureHttpServer::cut(const QByteArray& bytes, const QList<int>& positions)
{
    QList<QByteArray> pieces;
    int from = 0;
    for (const int position : positions) {
        pieces.append(bytes.mid(from, position - from));
        from = position;
    }
    pieces.append(bytes.mid(from));
    return pieces;
}

QList<QByteArray> FixtureHttpServer::cutEvery(const QByteArray& bytes, int size)
{
    QList<QByteArray> pieces;
    for (qsizetype from = 0; from < bytes.size(); from += size)
        pieces.append(bytes.mid(from, size));
    return pieces;
}

void FixtureHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(nullptr);
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.insert(socket, connection);
        Connection* raw = connection.get();
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            if (raw->responding && !raw->done) {
                raw->done = true;
                ++m_clientAborts;
                Q_EMIT clientAborted();
            }
        });
    }
}

void FixtureHttpServer::onReadyRead(Connection* connection)
{
    connection->buffer += connection->socket->readAll();
    if (connection->responding)
        return;
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    if (connection->buffer.size() < headEnd + 4 + length)
        return;
    request.body = connection->buffer.mid(headEnd + 4, length);
    connection->responding = true;
    m_requests.append(request);
    connection->reply =
        m_replies.isEmpty() ? Reply::body(404, "text/plain", "no scripted reply") : m_replies.takeFirst();
    Q_EMIT requestReceived(int(m_requests.size() - 1));
    if (connection->reply.headDelayMs <= 0) {
        respond(connection);
        return;
    }
    QTimer::singleShot(connection->reply.headDelayMs, connection->socket, [this, connection] {
        if (!connection->done)
            respond(connection);
    });
}

void FixtureHttpServer::respond(Connection* connection)
{
    const Reply& reply = connection->reply;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        qsizetype total = 0;
        for (const Piece& piece : reply.pieces)
            total += piece.bytes.size();
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    connection->socket->write(head);
    sendPiece(connection, 0);
}

void FixtureHttpServer::sendPiece(Connection* connection, int index)
{
    if (connection->done)
        return;
    const Reply& reply = connection->reply;
    if (index >= reply.pieces.size()) {
        QTimer::singleShot(reply.endDelayMs, connection->socket, [this, connection] { finishReply(connection); });
        return;
    }
    QTimer::singleShot(reply.pieces[index].delayMs, connection->socket, [this, connection, index] {
        if (connection->done)
            return;
        const QByteArray& bytes = connection->reply.pieces[index].bytes;
        if (connection->reply.chunked) {
            if (!bytes.isEmpty())
                connection->socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        } else {
            connection->socket->write(bytes);
        }
        connection->socket->flush();
        sendPiece(connection, index + 1);
    });
}

void FixtureHttpServer::finishReply(Connection* connection)
{
    if (connection->done)
        return;
    QTcpSocket* socket = connection->socket;
    switch (connection->reply.ending) {
    case Ending::close:
        connection->done = true;
        if (connection->reply.chunked)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    case Ending::reset: {
        connection->done = true;
        socket->flush();
        const linger option{1, 0}; // close with RST instead of FIN
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
        socket->abort();
        break;
    }
    case Ending::stall:
        break; // the client gives up, or the server goes away with the test
    }
}
