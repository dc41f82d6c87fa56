#include "activation_channel.h"
#include "file_names.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace vendrel {

namespace {

const QByteArray kActivateRequest = "activate\n";
const QByteArray kOpenVerb = "open ";
const QByteArray kTextVerb = "text ";
const QByteArray kTakenAnswer = "ok\n";
// A caller whose request line is longer than this is not one of ours.
constexpr qint64 kMaxRequestBytes = 64;
// Time for a whole request: 64 MiB through a local socket takes well under a second even
// on a busy machine.
constexpr int kRequestDeadlineMs = 10000;
// Asked for; the system caps it (net.core.wmem_max).
constexpr int kLargeSendBuffer = 4 * 1024 * 1024;

// The payload length of "open <n>\n" or "text <n>\n": plain decimal digits, from 1 to the
// verb's limit. Nothing for any other line.
std::optional<qint64> PayloadLength(const QByteArray &line, HandOverKind &kind) {
    if (line.startsWith(kOpenVerb))
        kind = HandOverKind::OpenFile;
    else if (line.startsWith(kTextVerb))
        kind = HandOverKind::LoadText;
    else
        return std::nullopt;
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArray digits = line.mid(kOpenVerb.size(), line.size() - kOpenVerb.size() - 1);
    if (digits.isEmpty() || digits.size() > 10 || digits.startsWith('0'))
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const qint64 length = digits.toLongLong();
    const qint64 limit = kind == HandOverKind::OpenFile ? kMaxHandedPathBytes : kMaxHandedTextBytes;
    if (length > limit)
        return std::nullopt;
    return length;
}

// Milliseconds left of a deadline, at least 1 so that a wait never blocks forever (-1).
int Remaining(const QElapsedTimer &timer, int timeoutMs) {
    return static_cast<int>(std::max<qint64>(1, timeoutMs - timer.elapsed()));
}

struct PendingRequest {
    HandOverKind kind = HandOverKind::OpenFile;
    qint64 length = -1; // -1 until the request line has been read
    QByteArray payload;
};

} // namespace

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

bool SendHandOver(const QString &socketPath, HandOverKind kind, const QByteArray &payload,
                  int timeoutMs) {
    const qint64 limit = kind == HandOverKind::OpenFile ? kMaxHandedPathBytes : kMaxHandedTextBytes;
    if (socketPath.isEmpty() || payload.isEmpty() || payload.size() > limit)
        return false;
    QElapsedTimer timer;
    timer.start();
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    // A large text goes in a few big blocks rather than hundreds of small ones, each of
    // which the receiving event loop would take in a round of its own.
    const int sendBuffer = kLargeSendBuffer;
    setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &sendBuffer,
               sizeof sendBuffer);
    const QByteArray line = (kind == HandOverKind::OpenFile ? kOpenVerb : kTextVerb) +
                            QByteArray::number(payload.size()) + '\n';
    if (socket.write(line) != line.size() || socket.write(payload) != payload.size())
        return false;
    while (socket.bytesToWrite() > 0)
        if (timer.elapsed() >= timeoutMs ||
            !socket.waitForBytesWritten(Remaining(timer, timeoutMs)))
            return false;
    while (!socket.canReadLine() && socket.bytesAvailable() < kTakenAnswer.size())
        if (timer.elapsed() >= timeoutMs || !socket.waitForReadyRead(Remaining(timer, timeoutMs)))
            return false;
    const bool taken = socket.readLine(kTakenAnswer.size() + 1) == kTakenAnswer;
    socket.abort();
    return taken;
}

// The socket's side of the server, on the server's thread. It hands what it takes to the
// server's own thread as queued calls.
class ActivationServer::Receiver : public QObject {
public:
    explicit Receiver(ActivationServer *server) : m_owner(server) {}

    bool Listen(const QString &socketPath);
    // Also drops every connection, so that nothing of the socket outlives the thread.
    void Close();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *socket, PendingRequest &request);

    ActivationServer *m_owner;
    QLocalServer *m_server = nullptr; // made on the thread; its connections are its children
};

ActivationServer::ActivationServer(QObject *parent)
    : QObject(parent), m_receiver(new Receiver(this)) {
    m_thread.setObjectName(QStringLiteral("activation channel"));
    m_receiver->moveToThread(&m_thread);
    m_thread.start();
}

ActivationServer::~ActivationServer() {
    Close();
    m_thread.quit();
    m_thread.wait();
    delete m_receiver;
}

bool ActivationServer::Listen(const QString &socketPath) {
    bool listening = false;
    QMetaObject::invokeMethod(
        m_receiver, [&] { listening = m_receiver->Listen(socketPath); },
        Qt::BlockingQueuedConnection);
    return listening;
}

void ActivationServer::Close() {
    QMetaObject::invokeMethod(
        m_receiver, [this] { m_receiver->Close(); }, Qt::BlockingQueuedConnection);
}

bool ActivationServer::Receiver::Listen(const QString &socketPath) {
    Close();
    if (socketPath.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &Receiver::OnNewConnection);
    QLocalServer::removeServer(socketPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(socketPath);
}

void ActivationServer::Receiver::Close() {
    delete m_server; // closes it, which removes the socket file
    m_server = nullptr;
}

void ActivationServer::Receiver::OnNewConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto request = std::make_shared<PendingRequest>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, request] { OnReadyRead(socket, *request); });
        QTimer::singleShot(kRequestDeadlineMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket, *request);
    }
}

void ActivationServer::Receiver::OnReadyRead(QLocalSocket *socket, PendingRequest &request) {
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    if (request.length < 0) {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequestBytes)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(kMaxRequestBytes + 1);
        if (line == kActivateRequest) {
            socket->disconnectFromServer();
            ActivationServer *server = m_owner;
            QMetaObject::invokeMethod(
                server, [server] { emit server->ActivationRequested(); }, Qt::QueuedConnection);
            return;
        }
        const std::optional<qint64> length = PayloadLength(line, request.kind);
        if (!length) {
            socket->abort();
            return;
        }
        request.length = *length;
    }
    // Taken out of the socket's buffer as it comes: left there, a large payload is read
    // many times slower. It is taken only whole and alone: a caller that sends more is not
    // ours.
    request.payload.append(socket->read(request.length - request.payload.size()));
    if (socket->bytesAvailable() > 0) {
        socket->abort();
        return;
    }
    if (request.payload.size() < request.length)
        return;
    const QByteArray payload = std::exchange(request.payload, QByteArray());
    // A file name never holds a zero byte; the system would read the path only up to it.
    if (request.kind == HandOverKind::OpenFile && payload.contains('\0')) {
        socket->abort();
        return;
    }
    // Queued first, then answered: once the caller has its answer, the window will take it.
    // The queued call also keeps a message box the window may open out of this thread.
    ActivationServer *server = m_owner;
    const HandOverKind kind = request.kind;
    QMetaObject::invokeMethod(
        server,
        [server, kind, payload] {
            if (kind == HandOverKind::OpenFile)
                emit server->FileHandedOver(FileNameFromBytes(payload));
            else
                emit server->TextHandedOver(payload);
        },
        Qt::QueuedConnection);
    socket->write(kTakenAnswer);
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace vendrel
