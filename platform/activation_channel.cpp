#include "activation_channel.h"

#include "private_directory.h"
#include "single_instance.h"

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace vendrel {

namespace {

const QByteArray kActivateRequest = "activate\n";
// A caller that sends more than this, or nothing for this long, is not one of ours.
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kRequestDeadlineMs = 2000;

} // namespace

QString ActivationSocketPath(std::u16string_view instanceName) {
    const QString fileName =
        QString::fromStdString(SingleInstanceFileName(instanceName, ".socket"));
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateDirectory(runtimeDir))
        return runtimeDir + u'/' + fileName;

    const QString fallbackDir =
        QDir::tempPath() + QStringLiteral("/vendrel-") + QString::number(geteuid());
    if (EnsurePrivateDirectory(fallbackDir))
        return fallbackDir + u'/' + fileName;
    return {};
}

bool PeerIsSameUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == geteuid();
}

bool SendActivationRequest(const QString &socketPath, int timeoutMs) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    const bool written = socket.write(kActivateRequest) == kActivateRequest.size() &&
                         (socket.bytesToWrite() == 0 || socket.waitForBytesWritten(timeoutMs));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

ActivationServer::ActivationServer(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &ActivationServer::OnNewConnection);
}

ActivationServer::~ActivationServer() {
    Close();
}

bool ActivationServer::Listen(const QString &socketPath) {
    Close();
    if (socketPath.isEmpty())
        return false;
    QLocalServer::removeServer(socketPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(socketPath);
}

void ActivationServer::Close() {
    if (m_server->isListening())
        m_server->close();
}

void ActivationServer::OnNewConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(kRequestDeadlineMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void ActivationServer::OnReadyRead(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
    socket->disconnectFromServer();
    if (request == kActivateRequest)
        emit ActivationRequested();
}

} // namespace vendrel
