// The per-user channel from a second start to the running instance: where its socket
// lives, that a request gets through, and that nothing else does.
#include "app/COrvantaApp.h"
#include "platform/activation_channel.h"
#include "platform/private_directory.h"
#include "scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace vendrel {
namespace {

constexpr uid_t kNobody = 65534;

QByteArray Native(const QString &path) {
    return QFile::encodeName(path);
}

mode_t ModeOf(const QString &path) {
    struct stat status {};
    lstat(Native(path).constData(), &status);
    return status.st_mode & 07777;
}

// Connects to socketPath with a plain POSIX socket, optionally as another user, sends data
// and returns whether connecting and sending worked; runs in a child process.
int SendFromChild(const QString &socketPath, const QByteArray &data, std::optional<uid_t> asUser) {
    const QByteArray native = Native(socketPath);
    const pid_t pid = fork();
    if (pid == 0) {
        // A server that hangs up at once makes the write fail, not the child die.
        signal(SIGPIPE, SIG_IGN);
        if (asUser && (setgid(*asUser) != 0 || setuid(*asUser) != 0))
            _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(3);
        if (write(fd, data.constData(), data.size()) != data.size())
            _exit(4);
        usleep(200 * 1000); // let the server see the data before the hang-up
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SendHandOver waits for the answer, so it runs beside this thread's event loop, which
// serves the socket.
bool HandOverFromThread(const QString &socketPath, HandOverKind kind, const QByteArray &payload,
                        int timeoutMs) {
    std::atomic<int> result{-1};
    std::thread sender(
        [&] { result = SendHandOver(socketPath, kind, payload, timeoutMs) ? 1 : 0; });
    (void)QTest::qWaitFor([&] { return result >= 0; }, timeoutMs + 5000);
    sender.join();
    return result == 1;
}

// Gives the server's event loop time to take in and judge a connection.
void Settle() {
    QTest::qWait(300);
}

class ActivationChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(chmod(Native(m_dir.path()).constData(), 0700), 0);
        m_socketPath = m_dir.path() + QStringLiteral("/channel.socket");
    }
    QTemporaryDir m_dir;
    QString m_socketPath;
};

TEST(PrivateDirectory, OnlyARealDirectoryOfThisUserWithoutAccessForOthers) {
    QTemporaryDir dir;
    const QString base = dir.path();

    const QString created = base + QStringLiteral("/created");
    EXPECT_TRUE(EnsurePrivateDirectory(created));
    EXPECT_EQ(ModeOf(created), 0700u);
    EXPECT_TRUE(EnsurePrivateDirectory(created)) << "an existing private directory is reused";

    const QString open = base + QStringLiteral("/open");
    ASSERT_EQ(mkdir(Native(open).constData(), 0700), 0);
    ASSERT_EQ(chmod(Native(open).constData(), 0755), 0);
    EXPECT_FALSE(EnsurePrivateDirectory(open));
    EXPECT_EQ(ModeOf(open), 0755u) << "refused, not loosened or tightened";

    const QString link = base + QStringLiteral("/link");
    ASSERT_EQ(symlink(Native(created).constData(), Native(link).constData()), 0);
    EXPECT_FALSE(EnsurePrivateDirectory(link)) << "a link to a private directory";

    const QString file = base + QStringLiteral("/file");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(EnsurePrivateDirectory(file));
    EXPECT_FALSE(EnsurePrivateDirectory(base + QStringLiteral("/missing/child")));
    EXPECT_FALSE(EnsurePrivateDirectory(QString()));
}

TEST(PrivateDirectory, RefusesADirectoryOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory away";
    QTemporaryDir dir;
    const QString foreign = dir.path() + QStringLiteral("/foreign");
    ASSERT_EQ(mkdir(Native(foreign).constData(), 0700), 0);
    ASSERT_EQ(chown(Native(foreign).constData(), kNobody, kNobody), 0);
    EXPECT_FALSE(EnsurePrivateDirectory(foreign));
}

TEST(FindInstanceDirectory, APrivateRuntimeDirectoryElseAPrivateTempElseAPrivateCacheFolder) {
    QTemporaryDir dir;
    const QString runtime = dir.path() + QStringLiteral("/runtime");
    const QString temp = dir.path() + QStringLiteral("/tmp");
    const QString cache = dir.path() + QStringLiteral("/home/.cache"); // made when missing
    ASSERT_EQ(mkdir(Native(runtime).constData(), 0700), 0);
    ASSERT_EQ(mkdir(Native(temp).constData(), 0777), 0);
    const QString tempDir = temp + QStringLiteral("/vendrel-") + QString::number(geteuid());
    const QString cacheDir = cache + QStringLiteral("/vendrel");
    ScopedEnv tmpdir("TMPDIR", Native(temp));
    ScopedEnv xdgCache("XDG_CACHE_HOME", Native(cache));
    const auto expect = [](std::optional<QByteArray> runtimeDir, const QString &path,
                           const QStringList &refused, const char *what) {
        ScopedEnv xdg("XDG_RUNTIME_DIR", std::move(runtimeDir));
        const InstanceDirectory found = FindInstanceDirectory();
        EXPECT_EQ(found.path, path) << what;
        EXPECT_EQ(found.refused, refused) << what;
        if (!path.isEmpty()) {
            EXPECT_EQ(ModeOf(path), 0700u) << what;
        }
    };

    expect(Native(runtime), runtime, {}, "a private runtime directory");
    expect(std::nullopt, tempDir, {}, "no runtime directory: one made in the temp directory");
    ASSERT_EQ(chmod(Native(runtime).constData(), 0755), 0);
    expect(Native(runtime), tempDir, {runtime}, "a runtime directory others can reach");

    ASSERT_EQ(rmdir(Native(tempDir).constData()), 0);
    ASSERT_EQ(symlink(Native(runtime).constData(), Native(tempDir).constData()), 0);
    expect(std::nullopt, cacheDir, {tempDir}, "a link planted in the temp directory");
    ASSERT_EQ(unlink(Native(tempDir).constData()), 0);
    ASSERT_EQ(mkdir(Native(tempDir).constData(), 0755), 0);
    expect(std::nullopt, cacheDir, {tempDir}, "a folder in the temp directory others can reach");

    ASSERT_EQ(chmod(Native(cacheDir).constData(), 0755), 0);
    expect(std::nullopt, QString(), {tempDir, cacheDir}, "no folder is private");
    EXPECT_EQ(ModeOf(tempDir), 0755u) << "refused folders are left as they are";
    EXPECT_EQ(ModeOf(cacheDir), 0755u);
}

TEST_F(ActivationChannelTest, ARequestFromThisUserReachesTheServer) {
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    EXPECT_EQ(ModeOf(m_socketPath) & 077, 0u) << "the socket itself is for this user only";
    QSignalSpy activations(&server, &ActivationServer::ActivationRequested);

    EXPECT_TRUE(SendActivationRequest(m_socketPath, 2000));
    EXPECT_TRUE(activations.wait(2000));
    EXPECT_TRUE(SendActivationRequest(m_socketPath, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations.count() == 2; }, 2000))
        << "every start is served";

    EXPECT_EQ(SendFromChild(m_socketPath, "activate\n", std::nullopt), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations.count() == 3; }, 2000));
}

TEST_F(ActivationChannelTest, AnythingButTheRequestIsIgnored) {
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    QSignalSpy activations(&server, &ActivationServer::ActivationRequested);

    const QByteArray messages[] = {
        "",
        "activate",
        "ACTIVATE\n",
        "activate now\n",
        "xactivate\n",
        "\n",
        QByteArray(100, 'a'),                  // no line end, more than a request
        QByteArray(100, 'a') + "\nactivate\n", // an overlong line first
        QByteArray("activate\0\n", 10),
    };
    for (const QByteArray &message : messages) {
        EXPECT_EQ(SendFromChild(m_socketPath, message, std::nullopt), 0);
        Settle();
        EXPECT_EQ(activations.count(), 0) << message.toStdString();
    }
    EXPECT_TRUE(SendActivationRequest(m_socketPath, 2000)) << "still serving";
    EXPECT_TRUE(activations.wait(2000));
}

TEST_F(ActivationChannelTest, ARequestFromAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // The other user must reach the socket's folder, which a private TMPDIR (pam_tmpdir's
    // 0700) would not let it do: the folder stands in /tmp, open to everyone.
    struct stat tmp {};
    if (stat("/tmp", &tmp) != 0 || (tmp.st_mode & S_IXOTH) == 0)
        GTEST_SKIP() << "/tmp is closed to other users";
    QTemporaryDir reachable(QStringLiteral("/tmp/vendrel-channel-XXXXXX"));
    ASSERT_TRUE(reachable.isValid());
    const QString socketPath = reachable.path() + QStringLiteral("/channel.socket");
    ActivationServer server;
    ASSERT_TRUE(server.Listen(socketPath));
    QSignalSpy activations(&server, &ActivationServer::ActivationRequested);
    // Open the way to the socket so that only the server's own check stands in between.
    ASSERT_EQ(chmod(Native(reachable.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(Native(socketPath).constData(), 0777), 0);

    // It reaches the socket (0), and the server may hang up before the data is written (4).
    const int sent = SendFromChild(socketPath, "activate\n", kNobody);
    EXPECT_TRUE(sent == 0 || sent == 4) << "the other user got through to the socket: " << sent;
    Settle();
    EXPECT_EQ(activations.count(), 0);

    EXPECT_EQ(SendFromChild(socketPath, "activate\n", std::nullopt), 0);
    // Counted, not waited for as a new signal: under load it may have come already.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations.count() == 1; }, 10000))
        << "this user is still served";
}

TEST_F(ActivationChannelTest, NobodyListeningMeansTheRequestFailsAtOnce) {
    EXPECT_FALSE(SendActivationRequest(m_socketPath, 2000)) << "no socket";
    EXPECT_FALSE(SendActivationRequest(QString(), 2000)) << "no channel";

    // A socket file left behind by a crashed instance.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Native(m_socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SendActivationRequest(m_socketPath, 2000));
    EXPECT_LT(timer.elapsed(), 1500) << "a dead socket is refused, not waited on";

    // The next instance takes the stale path over.
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    QSignalSpy activations(&server, &ActivationServer::ActivationRequested);
    EXPECT_TRUE(SendActivationRequest(m_socketPath, 2000));
    EXPECT_TRUE(activations.wait(2000));

    server.Close();
    EXPECT_FALSE(QFile::exists(m_socketPath)) << "closing removes the socket";
    EXPECT_FALSE(SendActivationRequest(m_socketPath, 2000));
}

TEST_F(ActivationChannelTest, AFileOrATextIsHandedOverAndAnswered) {
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    QSignalSpy files(&server, &ActivationServer::FileHandedOver);
    QSignalSpy texts(&server, &ActivationServer::TextHandedOver);

    const QString path = QStringLiteral("/tmp/a plan/計画 1.txt");
    EXPECT_TRUE(
        HandOverFromThread(m_socketPath, HandOverKind::OpenFile, QFile::encodeName(path), 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 2000));
    EXPECT_EQ(files.takeFirst().at(0).toString(), path);

    // Bytes as read, zero bytes and invalid UTF-8 included: the window decodes them.
    const QByteArray bytes("Seq Scan\0\xFF\x82\xA0\n", 13);
    EXPECT_TRUE(HandOverFromThread(m_socketPath, HandOverKind::LoadText, bytes, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.count() == 1; }, 2000));
    EXPECT_EQ(texts.takeFirst().at(0).toByteArray(), bytes);

    // The largest text there may be, and one byte more, which is not even sent.
    QByteArray largest(kMaxHandedTextBytes, 'x');
    EXPECT_TRUE(HandOverFromThread(m_socketPath, HandOverKind::LoadText, largest, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.count() == 1; }, 10000));
    EXPECT_EQ(texts.takeFirst().at(0).toByteArray().size(), kMaxHandedTextBytes);
    largest.append('x');
    EXPECT_FALSE(HandOverFromThread(m_socketPath, HandOverKind::LoadText, largest, 2000));
    EXPECT_FALSE(HandOverFromThread(m_socketPath, HandOverKind::OpenFile,
                                    QByteArray(kMaxHandedPathBytes + 1, 'a'), 2000));
    EXPECT_FALSE(HandOverFromThread(m_socketPath, HandOverKind::LoadText, QByteArray(), 2000));
    Settle();
    EXPECT_EQ(texts.count() + files.count(), 0);
}

TEST_F(ActivationChannelTest, AMalformedHandOverIsDroppedAndTheServerGoesOn) {
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    QSignalSpy files(&server, &ActivationServer::FileHandedOver);
    QSignalSpy texts(&server, &ActivationServer::TextHandedOver);
    QSignalSpy activations(&server, &ActivationServer::ActivationRequested);

    const QByteArray messages[] = {
        "open 0\n",
        "open 01\n/",
        "open -1\n",
        "open 1x\n/",
        "open 4\n/ab",                   // shorter than announced
        "open 2\n/abc",                  // longer than announced
        QByteArray("open 4\n/a\0b", 11), // a zero byte in a path
        "open 4097\n",                   // beyond a path's limit
        "text 67108865\n",               // beyond a text's limit
        "text 99999999999999999999\n",
        "TEXT 1\nx",
        "text  1\nx",
        "text 1",
    };
    for (const QByteArray &message : messages) {
        EXPECT_EQ(SendFromChild(m_socketPath, message, std::nullopt), 0);
        Settle();
        EXPECT_EQ(files.count() + texts.count() + activations.count(), 0) << message.toStdString();
    }
    EXPECT_TRUE(HandOverFromThread(m_socketPath, HandOverKind::OpenFile, "/plan.txt", 2000))
        << "still serving";
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 2000));
}

// A window busy with a load runs no event loop for seconds: the caller is answered all the
// same, and the requests reach the window in their order once it looks again.
TEST_F(ActivationChannelTest, AHandOverIsAnsweredWhileTheServersThreadIsBusy) {
    ActivationServer server;
    ASSERT_TRUE(server.Listen(m_socketPath));
    QSignalSpy files(&server, &ActivationServer::FileHandedOver);
    QSignalSpy texts(&server, &ActivationServer::TextHandedOver);

    std::atomic<qint64> answeredAfterMs{-1};
    std::thread sender([&] {
        QElapsedTimer timer;
        timer.start();
        if (SendHandOver(m_socketPath, HandOverKind::OpenFile, "/first.txt", 5000) &&
            SendHandOver(m_socketPath, HandOverKind::LoadText, "Result\n", 5000) &&
            SendHandOver(m_socketPath, HandOverKind::OpenFile, "/second.txt", 5000))
            answeredAfterMs = timer.elapsed();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // busy, as with a load
    EXPECT_GE(answeredAfterMs, 0) << "not answered while this thread was busy";
    EXPECT_LT(answeredAfterMs, 1000);
    EXPECT_EQ(files.count() + texts.count(), 0) << "the signals wait for this thread";
    sender.join();

    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 2 && texts.count() == 1; }, 2000));
    EXPECT_EQ(files.at(0).at(0).toString(), QStringLiteral("/first.txt"));
    EXPECT_EQ(files.at(1).at(0).toString(), QStringLiteral("/second.txt"));
    EXPECT_EQ(texts.at(0).at(0).toByteArray(), QByteArray("Result\n"));
}

TEST_F(ActivationChannelTest, AHandOverThatIsNotAnsweredFails) {
    // Something listens but never answers, like a window too busy to read its requests.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(m_socketPath));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SendHandOver(m_socketPath, HandOverKind::OpenFile, "/plan.txt", 500));
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 2000);
    silent.close();
    EXPECT_FALSE(SendHandOver(m_socketPath, HandOverKind::OpenFile, "/plan.txt", 500))
        << "nobody listening";
}

TEST(PeerIsSameUser, TellsConnectedPeersFromEverythingElse) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsSameUser(pair[0]));
    close(pair[0]);
    close(pair[1]);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_FALSE(PeerIsSameUser(pipeEnds[0])) << "not a socket";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_FALSE(PeerIsSameUser(-1));
}

} // namespace
} // namespace vendrel
