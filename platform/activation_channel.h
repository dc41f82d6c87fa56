// The per-user channel by which a second start asks the running instance to come to the
// front. It is a local socket in a directory only the user can reach, and the running
// instance also checks that each caller runs as its own user.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vendrel {

// The socket path for instanceName in $XDG_RUNTIME_DIR when that is private, otherwise in
// <temp>/vendrel-<uid> (created 0700). Empty when neither is usable.
QString ActivationSocketPath(std::u16string_view instanceName);

// True when the process at the other end of the connected local socket fd runs as the
// effective user of this process.
bool PeerIsSameUser(qintptr socketDescriptor);

// Connects, sends one request and disconnects. False when nobody listens at socketPath or
// the request could not be written within timeoutMs.
bool SendActivationRequest(const QString &socketPath, int timeoutMs);

class ActivationServer : public QObject {
    Q_OBJECT
public:
    explicit ActivationServer(QObject *parent = nullptr);
    ~ActivationServer() override;

    // Replaces a socket left behind by a crashed run, so the caller must hold the
    // single-instance lock. False when the socket cannot be created.
    bool Listen(const QString &socketPath);

    // Stops listening and removes the socket. Must happen before the single-instance lock is
    // released: afterwards the path may belong to the next instance.
    void Close();

signals:
    void ActivationRequested();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *socket);

    QLocalServer *m_server;
};

} // namespace vendrel
