// The machine-wide lock: one holder at a time across processes, freed with its holder,
// and never fooled or hung by what someone else placed under its name.
#include "app/COrvantaApp.h"
#include "platform/single_instance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vendrel {
namespace {

using Outcome = SingleInstanceLock::Outcome;

// Each test gets its own temporary directory, which is removed with the fixture, so the lock files
// of different tests never meet.
class SingleInstanceLockTest : public ::testing::Test {
protected:
    std::string PathOf(const char *name) const { return m_dir.path().toStdString() + '/' + name; }
    QTemporaryDir m_dir;
};

// Runs attempt() in a child process and returns its exit status; the child has its own
// open file descriptions, as a second start of the program would.
template <typename Attempt> int InChildProcess(Attempt attempt) {
    // The child leaves through _exit, which skips destructors and exit handlers, so objects copied
    // from the parent by fork are not torn down a second time.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(attempt());
    int status = 0;
    waitpid(pid, &status, 0);
    // Only the low eight bits of attempt()'s value come back, enough for a small enum value; a
    // child ended by a signal gives -1.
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
        {u"Local\\x", ".lock", "Local_x.lock"}, // only the machine-wide prefix is implied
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
        // The lock passes from second to scoped, which never calls Release; leaving the block runs
        // its destructor, and that alone must free the file for first.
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
    // Released before the fork below, since the new child has to become the holder itself.
    lock.Release();

    // A holder that ends without releasing (a crash) leaves the lock free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    // The child reports its result as one byte through the pipe, then sleeps in pause() with the
    // lock held until the parent kills it.
    if (holder == 0) {
        SingleInstanceLock held;
        const char result = held.Acquire(path) == Outcome::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &result, 1);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing makes read return 0
    // instead of blocking for good.
    close(ready[1]);
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    close(ready[0]);
    EXPECT_EQ(result, 'y');
    EXPECT_EQ(lock.Acquire(path), Outcome::HeldByAnother);
    // SIGKILL cannot be caught, so no destructor runs in the holder. Waiting for it before the
    // next Acquire ensures that its descriptors are already closed.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock.Acquire(path), Outcome::Acquired);
}

TEST_F(SingleInstanceLockTest, CreatesAPlainFileEveryUserCanOpen) {
    const std::string path = PathOf("instance.lock");
    // A umask of 077 would cut a file created with 0644 down to 0600, so the mode checked below
    // cannot depend on the user's umask.
    const mode_t previous = umask(077);
    SingleInstanceLock lock;
    const Outcome outcome = lock.Acquire(path);
    // The umask belongs to the whole process, so it is restored before an ASSERT can leave the
    // test early.
    umask(previous);
    ASSERT_EQ(outcome, Outcome::Acquired);

    struct stat status {};
    // lstat does not follow symbolic links, so S_ISREG is true only for a regular file at the path
    // itself.
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0644u);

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

    // The last name fails because its parent directory does not exist. The fifo has no process at
    // its other end, where a blocking open would wait indefinitely.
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

} // namespace
} // namespace vendrel
