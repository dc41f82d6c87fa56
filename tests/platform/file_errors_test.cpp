// The reasons given for a file that could not be written.
#include "platform/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vendrel {
namespace {

const QString kFullDisk = QStringLiteral("ディスクの空き領域が足りません");
const QString kReadOnly = QStringLiteral("読み取り専用のファイルシステムです");
const QString kDenied = QStringLiteral("アクセスが拒否されました");
const QString kNoFolder = QStringLiteral("保存先のフォルダーがありません");

TEST(FileWriteErrorText, TheCommonCausesInJapanese) {
    const struct {
        int error;
        QString text;
    } cases[] = {
        {ENOSPC, kFullDisk}, {EROFS, kReadOnly},  {EACCES, kDenied},
        {EPERM, kDenied},    {ENOENT, kNoFolder}, {ENOTDIR, kNoFolder},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileWriteErrorText(c.error), c.text) << c.error;
}

TEST(FileWriteErrorText, AnythingElseInTheSystemsWords) {
    for (int error : {EIO, EDQUOT, EFBIG, EISDIR}) {
        const QString text = FileWriteErrorText(error);
        EXPECT_FALSE(text.isEmpty()) << error;
        for (const QString &named : {kFullDisk, kReadOnly, kDenied, kNoFolder})
            EXPECT_NE(text, named) << error;
    }
    // Each its own words, not one text for all.
    EXPECT_NE(FileWriteErrorText(EIO), FileWriteErrorText(EFBIG));
}

// The errno a real write leaves: /dev/full refuses every write as a full disk does.
TEST(FileWriteErrorText, AWriteToAFullDevice) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full here";
    errno = 0;
    const ssize_t written = ::write(fd, "picture", 7);
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(written, -1);
    EXPECT_EQ(FileWriteErrorText(error), kFullDisk);
}

// And the errno of creating a file in a folder that does not exist.
TEST(FileWriteErrorText, CreatingAFileInAMissingFolder) {
    errno = 0;
    const int fd = ::open("/nonexistent-folder-of-vendrel/picture.png",
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int error = errno;
    ASSERT_LT(fd, 0);
    EXPECT_EQ(FileWriteErrorText(error), kNoFolder);
}

} // namespace
} // namespace vendrel
