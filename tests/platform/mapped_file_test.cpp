// A file mapped for a reader that reads ahead: the file's bytes, then zeros up to the room
// asked for, whatever the file's size; and the statuses of the whole-file reader.
#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vendrel {
namespace {

std::u16string Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return file.fileName().toStdU16String();
}

TEST(MappedFile, HoldsTheFileAndZerosAfterIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto page = static_cast<qsizetype>(::sysconf(_SC_PAGESIZE));
    // Empty, small, one page exactly (no slack in its last page), and one byte more.
    for (const qsizetype size : {qsizetype{0}, qsizetype{5}, page, page + 1}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        const std::u16string path = Write(dir, QStringLiteral("f"), bytes);
        MappedFile file;
        ASSERT_EQ(file.Map(path, 1 << 20, 64), FileReadStatus::Ok);
        EXPECT_EQ(file.Bytes(), std::string_view(bytes.constData(), bytes.size()));
        ASSERT_GE(file.Readable(), static_cast<size_t>(size) + 64);
        const char *after = file.Bytes().data() + size;
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(after[i], '\0') << i;
    }
}

TEST(MappedFile, RefusesWhatTheFileReaderRefuses) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::u16string large = Write(dir, QStringLiteral("large"), QByteArray(101, 'x'));
    MappedFile file;
    EXPECT_EQ(file.Map(large, 100, 64), FileReadStatus::TooLarge);
    EXPECT_EQ(file.Map(dir.path().toStdU16String(), 100, 64), FileReadStatus::CannotOpen);
    EXPECT_EQ(file.Map(dir.filePath(QStringLiteral("missing")).toStdU16String(), 100, 64),
              FileReadStatus::CannotOpen);
    EXPECT_TRUE(file.Bytes().empty());
}

} // namespace
} // namespace vendrel
