// The per-user lock: one holder at a time across processes, freed with its holder, never
// fooled or hung by what someone else placed under its name, and out of other users' reach.
#include "app/COrvantaApp.h"
#include "platform/private_directory.h"
#include "platform/single_instance.h"
#include "scoped_env.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

namespace vendrel {
namespace {

using Outcome = SingleInstanceLock::Outcome;

constexpr uid_t kNobody = 65534;

QByteArray Native(const QString &path) {
    return QFile::encodeName(path);
}

std::string LockFileName() {
    return SingleInstanceFileName(kSingleInstanceMutexName, ".lock");
}

class SingleInstanceLockTest : public ::testing::Test {
protected:
    std::string PathOf(const char *name) const { return m_dir.path().toStdString() + '/' + name; }
    QTemporaryDir m_dir;
};

// Runs attempt() in a child process and returns its exit status; the child has its own
// open file descriptions, as a second start of the program would.
template <typename Attempt> int InChildProcess(Attempt attempt) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(attempt());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceFileName, ComesFromTheInstanceName) {
    struct Case {
        std::u16string_view name;
        const char *suffix;
        const char *expected;
    };
    const Case cases[] = {
        {kSingleInstanceMutexName, ".lock", "Orvanta_{5D3E7A19-C4B2-4F86-9E07-A1B8C6D2F435}.lock"},
        {kSingleInstanceMutexName, ".socket",
         "Orvanta_{5D3E7A19-C4B2-4F86-9E07-A1B8C6D2F435}.socket"},
        {u"Plain", ".lock", "Plain.lock"},
        {u"Global\\a/b\\c", ".lock", "a_b_c.lock"}, // no way out of the directory
        {u"../../etc/x", ".lock", ".._.._etc_x.lock"},
        {u"Local\\x", ".lock", "Local_x.lock"}, // only the "Global\\" prefix is dropped
        {u"名前", ".lock", "__.lock"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SingleInstanceFileName(c.name, c.suffix), c.expected)
            << std::string(c.name.begin(), c.name.end());
}

TEST_F(SingleInstanceLockTest, OneHolderAtATimeAndFreeAgainAfterRelease) {
    const std::string path = PathOf("instance.lock");
    SingleInstanceLock first;
    SingleInstanceLock second;
    ASSERT_EQ(first.Acquire(path), Outcome::Acquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Acquire(path), Outcome::HeldByAnother);
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire(path), Outcome::Acquired);

    {
        SingleInstanceLock scoped;
        second.Release();
        ASSERT_EQ(scoped.Acquire(path), Outcome::Acquired);
    }
    EXPECT_EQ(first.Acquire(path), Outcome::Acquired) << "the holder's end frees the lock";
}

TEST_F(SingleInstanceLockTest, ExcludesOtherProcessesAndIsFreedWhenTheHolderEnds) {
    const std::string path = PathOf("instance.lock");
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(path), Outcome::Acquired);
    EXPECT_EQ(InChildProcess([&] {
                  SingleInstanceLock other;
                  return static_cast<int>(other.Acquire(path));
              }),
              static_cast<int>(Outcome::HeldByAnother));
    lock.Release();

    // A holder that ends without releasing (a crash) leaves the lock free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        SingleInstanceLock held;
        const char result = held.Acquire(path) == Outcome::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    EXPECT_EQ(result, 'y');
    EXPECT_EQ(lock.Acquire(path), Outcome::HeldByAnother);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock.Acquire(path), Outcome::Acquired);
}

TEST_F(SingleInstanceLockTest, CreatesAPlainFileForThisUserOnly) {
    const std::string path = PathOf("instance.lock");
    const mode_t previous = umask(077);
    SingleInstanceLock lock;
    const Outcome outcome = lock.Acquire(path);
    umask(previous);
    ASSERT_EQ(outcome, Outcome::Acquired);

    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    lock.Release();
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the file stays for the next start";
}

TEST_F(SingleInstanceLockTest, UsesAnExistingFileItCanOnlyRead) {
    const std::string path = PathOf("instance.lock");
    std::ofstream(path) << "kept";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(path), Outcome::Acquired);
    std::string content;
    std::ifstream(path) >> content;
    EXPECT_EQ(content, "kept") << "the lock never writes or truncates";
}

TEST_F(SingleInstanceLockTest, RefusesWhatIsNotItsOwnPlainFile) {
    const std::string target = PathOf("target");
    std::ofstream(target) << "untouched";
    ASSERT_EQ(symlink(target.c_str(), PathOf("to-file").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(PathOf("directory").c_str(), 0755), 0);

    const char *names[] = {"to-file", "dangling", "fifo", "directory", "missing-dir/instance.lock"};
    for (const char *name : names) {
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(PathOf(name)), Outcome::Failed) << name;
        EXPECT_FALSE(lock.IsHeld()) << name;
    }
    EXPECT_EQ(access(PathOf("nowhere").c_str(), F_OK), -1)
        << "a dangling link's target is not created";
    std::string content;
    std::ifstream(target) >> content;
    EXPECT_EQ(content, "untouched");
}

// Another user of the machine, with a temporary directory shared with us, takes every name
// there first: the folder for our instance and the lock file where it once lived, both held.
// Our lock goes to the folder in our own cache and is ours to take.
TEST(AnotherUser, CanNeitherHoldOurLockNorPlantOurFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // The other user must reach the shared directory, which a private TMPDIR (pam_tmpdir's
    // 0700) would not let it do: it stands in /tmp, open to everyone like /tmp itself.
    struct stat tmp {};
    if (stat("/tmp", &tmp) != 0 || (tmp.st_mode & S_IXOTH) == 0)
        GTEST_SKIP() << "/tmp is closed to other users";
    QTemporaryDir shared(QStringLiteral("/tmp/vendrel-shared-XXXXXX"));
    QTemporaryDir home;
    ASSERT_TRUE(shared.isValid() && home.isValid());
    ASSERT_EQ(chmod(Native(shared.path()).constData(), 01777), 0);
    const std::string sharedDir = Native(shared.path()).toStdString();
    const std::string plantedDir = sharedDir + "/vendrel-" + std::to_string(geteuid());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        SingleInstanceLock oldPlace;
        SingleInstanceLock planted;
        const bool held = mkdir(plantedDir.c_str(), 0777) == 0 &&
                          chmod(plantedDir.c_str(), 0777) == 0 &&
                          oldPlace.Acquire(sharedDir + '/' + LockFileName()) == Outcome::Acquired &&
                          planted.Acquire(plantedDir + '/' + LockFileName()) == Outcome::Acquired;
        const char result = held ? 'y' : 'n';
        (void)!write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    EXPECT_EQ(result, 'y') << "the other user could not set the trap";

    ScopedEnv tmpdir("TMPDIR", Native(shared.path()));
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", Native(home.path() + QStringLiteral("/.cache")));
    const InstanceDirectory found = FindInstanceDirectory();
    EXPECT_EQ(found.path, home.path() + QStringLiteral("/.cache/vendrel"));
    EXPECT_EQ(found.refused, QStringList{QFile::decodeName(plantedDir.c_str())});
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(Native(found.path).toStdString() + '/' + LockFileName()),
              Outcome::Acquired);

    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// Where no folder can be used safely, or the lock cannot be taken in the one found, the
// program says why on standard error and runs on: the window opens, without the hand-over.
TEST(NoSafeFolder, TheProgramSaysWhyAndRunsOn) {
    QTemporaryDir session;
    ASSERT_TRUE(session.isValid());
    const QString temp = session.filePath(QStringLiteral("tmp"));
    const QString runtime = session.filePath(QStringLiteral("runtime"));
    const QString cache = session.filePath(QStringLiteral("cache"));
    for (const QString &dir : {temp, runtime, cache})
        ASSERT_EQ(mkdir(Native(dir).constData(), 0700), 0);
    const QString tempDir = temp + QStringLiteral("/vendrel-") + QString::number(geteuid());
    const QString cacheDir = cache + QStringLiteral("/vendrel");
    // A folder others can reach in each place, and a folder where the lock file would be.
    ASSERT_EQ(mkdir(Native(tempDir).constData(), 0755), 0);
    ASSERT_EQ(mkdir(Native(cacheDir).constData(), 0755), 0);
    ASSERT_EQ(mkdir((Native(runtime) + '/' + LockFileName().c_str()).constData(), 0700), 0);

    struct Case {
        const char *what;
        QStringList variables;
        QString folders;
    };
    const Case cases[] = {
        {"no private folder",
         {"TMPDIR=" + temp, "XDG_CACHE_HOME=" + cache},
         tempDir + QStringLiteral("、") + cacheDir},
        {"no lock in the private folder",
         {"TMPDIR=" + temp, "XDG_CACHE_HOME=" + cache, "XDG_RUNTIME_DIR=" + runtime},
         runtime},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &variable : c.variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VENDREL_BINARY), QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
        // The toolkit may have notes of its own on standard error.
        const QString expected = QStringLiteral("vendrel: ") + c.folders +
                                 QStringLiteral(" を安全に使えないため、二つ目の起動からファイル"
                                                "を受け取れません。");
        QString said;
        (void)QTest::qWaitFor(
            [&] {
                process.waitForReadyRead(50);
                said += QString::fromUtf8(process.readAllStandardError());
                const qsizetype start = said.indexOf(QStringLiteral("vendrel: "));
                const bool lineSaid = start >= 0 && said.indexOf(u'\n', start) >= 0;
                return lineSaid || process.state() == QProcess::NotRunning;
            },
            10000);
        const QStringList lines = said.split(u'\n').filter(QStringLiteral("vendrel: "));
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.toStdString());
        EXPECT_FALSE(process.waitForFinished(1000)) << "the window did not stay";
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace
} // namespace vendrel
