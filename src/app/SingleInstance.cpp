#include "app/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int waitMs = 1000;
const QByteArray request = "show\n";
const QByteArray reply = "ok\n";

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName(const QString& bundleIdentifier)
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return directory + QStringLiteral("/") + bundleIdentifier + QStringLiteral(".display") + display
        + QStringLiteral(".socket");
}

bool SingleInstance::claim()
{
    {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(waitMs)) {
            socket.write(request);
            // The running copy answers once it has taken the request; a copy that hangs still owns the
            // hotkey, so this one leaves all the same.
            if (socket.waitForBytesWritten(waitMs) && socket.waitForReadyRead(waitMs) && socket.readAll() == reply)
                return false;
            Log::warning(lcApp(), QStringLiteral("TavolinAI is already running but did not answer"));
            return false;
        }
    }
    // Nobody answers: a socket file left behind by a copy that crashed.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        Log::warning(lcApp(),
                     QStringLiteral("Cannot watch for a second start of TavolinAI: ") + m_server->errorString());
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > request.size())
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray line = socket->readLine();
            if (line != request) {
                socket->disconnectFromServer();
                return;
            }
            socket->write(reply);
            socket->flush();
            Q_EMIT activationRequested();
        });
    }
}
