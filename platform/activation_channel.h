// The per-user channel by which a second start asks the running instance to come to the
// front, optionally handing it a file to open or a text to load. It is a local socket in a
// directory only the user can reach (FindInstanceDirectory), and the running instance also
// checks that each caller runs as its own user.
//
// A request is one line: "activate\n", or "open <n>\n" followed by a path of n bytes, or
// "text <n>\n" followed by n bytes of a plan text as read (not yet decoded). The running
// instance answers a complete "open" or "text" request with "ok\n" as soon as it has it,
// whatever its window is busy with: the window takes it in turn. Anything else is dropped
// without an answer.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>

namespace vendrel {

// True when the process at the other end of the connected local socket fd runs as the
// effective user of this process.
bool PeerIsSameUser(qintptr socketDescriptor);

// The most a handed text may have: the plan file limit. A path may have PATH_MAX bytes.
inline constexpr int64_t kMaxHandedTextBytes = 64ll * 1024 * 1024;
inline constexpr int64_t kMaxHandedPathBytes = 4096;

enum class HandOverKind { OpenFile, LoadText };

// Connects, sends one request and disconnects. False when nobody listens at socketPath or
// the request could not be written within timeoutMs.
bool SendActivationRequest(const QString &socketPath, int timeoutMs);

// Sends a file's path (in the local 8-bit file name encoding) or a text's bytes and waits
// for the running instance to take it. False when nobody listens, the payload is larger
// than its limit, or no answer came within timeoutMs.
bool SendHandOver(const QString &socketPath, HandOverKind kind, const QByteArray &payload,
                  int timeoutMs);

// Serves the socket on a thread of its own, so that a caller is answered at once even
// while the thread that owns this object is busy for seconds with a load. The signals come
// on the owner's thread, in the order the requests were taken.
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
    // The caller is answered as soon as one of these is queued; the window comes to the
    // front itself.
    void FileHandedOver(const QString &path);
    void TextHandedOver(const QByteArray &bytes);

private:
    class Receiver;

    QThread m_thread;
    Receiver *m_receiver; // lives on m_thread
};

} // namespace vendrel
