// File names are bytes: any of them goes through QString and back unchanged, and a name
// that is not UTF-8 still opens its file.
#include "platform/file_access.h"
#include "platform/file_names.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace vendrel {
namespace {

QString Units(std::initializer_list<char16_t> units) {
    return QString::fromUtf16(units.begin(), static_cast<qsizetype>(units.size()));
}

TEST(FileNames, AnyBytesComeBackAsTheyWere) {
    const struct {
        QByteArray bytes;
        QString name; // what the bytes decode to
    } cases[] = {
        {"plan.txt", QStringLiteral("plan.txt")},
        {"\xE8\xA8\x88\xE7\x94\xBB.json", QStringLiteral("計画.json")},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")}, // beyond U+FFFF: a pair
        {"plan\xFF.txt", QStringLiteral("plan") + QChar(0xDCFF) + QStringLiteral(".txt")},
        // Latin-1 and Shift_JIS names, as older systems wrote them.
        {"caf\xE9", QStringLiteral("caf") + QChar(0xDCE9)},
        {"\x8C\x76\x89\xE6", Units({0xDC8C, u'v', 0xDC89, 0xDCE6})},
        // Forms UTF-8 forbids: overlong, a surrogate, beyond U+10FFFF, cut short.
        {"\xC0\xAF", Units({0xDCC0, 0xDCAF})},
        {"\xED\xA0\x80", Units({0xDCED, 0xDCA0, 0xDC80})},
        {"\xF4\x90\x80\x80", Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"a\xE8\xA8", Units({u'a', 0xDCE8, 0xDCA8})},
        // A valid character right after an escaped byte, and an escaped byte after a pair.
        {"\xFF\xE8\xA8\x88", Units({0xDCFF, 0x8A08})},
        {"\xF0\x9F\x98\x80\x80", QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0xDC80)},
        {"", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = FileNameFromBytes(c.bytes);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(FileNameToBytes(name), c.bytes);
    }
    // A lone surrogate no name decodes to has no byte of its own.
    EXPECT_EQ(FileNameToBytes(Units({u'a', 0xD800, u'b', 0xDC41})), QByteArray("a\xEF\xBF\xBD"
                                                                               "b\xEF\xBF\xBD"));
}

// The reader the window and the commands open files with.
TEST(FileNames, AFileWhoseNameIsNotUtf8IsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = FileNameToBytes(dir.path()) + "/plan\xFF\xE9.txt";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "Result", 6), 6);
    ::close(fd);

    std::string bytes;
    EXPECT_EQ(ReadWholeFile(FileNameFromBytes(path).toStdU16String(), 1 << 20, bytes),
              FileReadStatus::Ok);
    EXPECT_EQ(bytes, "Result");
    // What a lossy decoding would have made of the name names no file.
    EXPECT_EQ(ReadWholeFile(QString::fromUtf8(path).toStdU16String(), 1 << 20, bytes),
              FileReadStatus::CannotOpen);
}

} // namespace
} // namespace vendrel
