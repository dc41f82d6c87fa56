/*
 * Writes small files byte by byte into a private temporary directory and reads them back through
 * ReadPlanFile, checking the result, the text and the error message together. Successful reads
 * must give the decoded text and an empty error; refused ones must give an empty text and one
 * exact message. Each fixture test gets its own directory, made in SetUp and removed in TearDown,
 * so names can repeat between tests. Helpers build the file first and pass its path on to the
 * read, which takes the name as UTF-16.
 */
#include "windowcore/plan_file_reader.h"

#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendrel;

namespace {

constexpr char16_t kCannotOpen[] = u"ファイルを開けませんでした。";
// The limit is spelled out in this message as 64MB, which is 64 * 1024 * 1024 = 67108864 bytes, so
// the message and kPlanFileSizeLimit have to change together.
constexpr char16_t kTooLarge[] = u"ファイルが大きすぎます(上限 64MB)。";

// Takes ints because a value such as 0xEF in braces would not convert to a signed char without a
// narrowing error. Zeros are appended like any other byte and do not end the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

class PlanFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "vendrel-read-XXXXXX";
        // mkdtemp writes the name it chose over the six X's, so it needs the string's own buffer,
        // and pattern is the real directory only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Removing entries needs write and search rights on the directory, so they are added back
        // first. Errors go to a code that is ignored, since cleaning up must not throw or fail a
        // test.
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::filesystem::path Write(const std::string &name, const std::string &bytes) {
        const std::filesystem::path path = m_dir / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned for reading or truncating.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A file of the given size that holds `head` and then zeros, without writing them.
    std::filesystem::path Sparse(const std::string &name, const std::string &head, off_t size) {
        const std::filesystem::path path = Write(name, head);
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }

    static std::u16string Path16(const std::filesystem::path &path) {
        return FromUtf8(path.string());
    }

    // Reads with text and error holding something beforehand, to see both are replaced.
    static void Read(const std::filesystem::path &path, std::u16string &text, std::u16string &error,
                     bool &ok) {
        text = u"previous text";
        error = u"previous error";
        ok = ReadPlanFile(Path16(path), text, error);
    }

    // A refusal must also clear the text: Read puts an earlier text there, and neither that nor a
    // partly decoded one may remain.
    void ExpectRefused(const std::filesystem::path &path, std::u16string_view message) {
        std::u16string text, error;
        bool ok = true;
        Read(path, text, error, ok);
        EXPECT_FALSE(ok) << path;
        EXPECT_EQ(error, message) << path;
        EXPECT_EQ(text, u"") << path;
    }

    std::filesystem::path m_dir;
};

struct FileCase {
    const char *name;
    std::string bytes;
    std::u16string text;
};

TEST_F(PlanFileReaderTest, DecodesEachEncodingByItsMark) {
    // A UTF-16 mark settles the encoding. Otherwise a UTF-8 mark is skipped, and the rest is UTF-8
    // if all of it is valid, else CP932. In utf16le-odd.txt nine bytes follow the mark: four whole
    // units, and a last 'X' that is dropped as half a unit. In utf16be.txt the units D83D and DE00
    // are a surrogate pair and give the single character U+1F600.
    const FileCase cases[] = {
        {"utf8.txt", "Limit  (cost=0.00..1.00 rows=1 width=4)\r\n  ->  Seq Scan on t\n",
         u"Limit  (cost=0.00..1.00 rows=1 width=4)\r\n  ->  Seq Scan on t\n"},
        {"utf8-mark.txt",
         Bytes({0xEF, 0xBB, 0xBF}) + "Filter: (name = '" + Bytes({0xE6, 0x97, 0xA5}) + "')",
         u"Filter: (name = '\u65E5')"},
        {"utf16le-odd.txt", Bytes({0xFF, 0xFE, 'L', 0, 0xE5, 0x65, '\r', 0, '\n', 0, 'X'}),
         u"L\u65E5\r\n"},
        {"utf16be.txt", Bytes({0xFE, 0xFF, 0, 'L', 0x65, 0xE5, 0xD8, 0x3D, 0xDE, 0x00, 0, '\n'}),
         u"L\u65E5\U0001F600\n"},
        {"utf16le-zero.txt", Bytes({0xFF, 0xFE, 0, 0}), std::u16string(1, u'\0')},
        {"cp932.txt", "Filter: (name = '" + Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}) + "')\r\n",
         u"Filter: (name = '\u65E5\u672C\u8A9E')\r\n"},
        // Starts as valid UTF-8 ("\u00E4"), fails later: decoded wholly as CP932.
        {"cp932-utf8-start.txt", Bytes({0xC3, 0xA4, 0x93, 0xFA}), u"\uFF83\uFF64\u65E5"},
        // The UTF-8 mark is skipped even when the rest is CP932.
        {"cp932-after-mark.txt", Bytes({0xEF, 0xBB, 0xBF, 0x93, 0xFA}), u"\u65E5"},
        {"zeros-kept.txt", std::string("a\0b\0", 4), std::u16string(u"a\0b\0", 4)},
        {"empty.txt", "", u""},
        {"utf8-mark-only.txt", Bytes({0xEF, 0xBB, 0xBF}), u""},
        {"utf16le-mark-only.txt", Bytes({0xFF, 0xFE}), u""},
        {"utf16be-mark-only.txt", Bytes({0xFE, 0xFF}), u""},
        {"utf16le-mark-odd-byte.txt", Bytes({0xFF, 0xFE, 0x41}), u""},
    };
    for (const FileCase &c : cases) {
        std::u16string text, error;
        bool ok = false;
        Read(Write(c.name, c.bytes), text, error, ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(error, u"") << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// JSON, YAML and XML are UTF-8 by their own rule: a stray byte is named, never read as CP932.
TEST_F(PlanFileReaderTest, AStructuredPlanThatIsNotUtf8IsRefusedWithItsPlace) {
    const struct {
        const char *name;
        std::string bytes;
        std::u16string_view message;
    } cases[] = {
        {"plan.json",
         "[\n  {\"Plan\": {\"Node Type\": \"Seq Scan\", \"Alias\": \"" + Bytes({0x93, 0xFA}) +
             "\"}}\n]\n",
         u"JSON を読めませんでした (行 2, 列 48): UTF-8 として正しくないバイトがあります"},
        {"plan.xml", "<explain>\n<Query><Plan><Node-Type>" + Bytes({0xC0, 0xAF}) + "</Node-Type>",
         u"XML を読めませんでした (行 2, 列 25): UTF-8 として正しくないバイトがあります"},
        {"plan.yaml", "- Plan:\n    Node Type: \"Seq" + Bytes({0xED, 0xA0, 0x80}) + "\"\n",
         u"YAML を読めませんでした (行 2, 列 20): UTF-8 として正しくないバイトがあります"},
    };
    for (const auto &c : cases)
        ExpectRefused(Write(c.name, c.bytes), c.message);
}

TEST_F(PlanFileReaderTest, AcceptsExactlyTheSizeLimit) {
    ASSERT_EQ(kPlanFileSizeLimit, 67108864u);
    const std::string head = "Result  (cost=0.00..0.01 rows=1 width=4)\n";
    std::u16string text, error;
    bool ok = false;
    Read(Sparse("limit.txt", head, 67108864), text, error, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(error, u"");
    // Each byte here is ASCII or zero and decodes to one unit, so the text is as long as the file.
    // One byte more, below, is refused.
    ASSERT_EQ(text.size(), 67108864u);
    EXPECT_EQ(text.substr(0, head.size()), FromUtf8(head));
    EXPECT_EQ(text.back(), u'\0');

    ExpectRefused(Sparse("over.txt", head, 67108865), kTooLarge);
}

TEST_F(PlanFileReaderTest, RefusesWhatCannotBeOpened) {
    ExpectRefused(m_dir / "missing.txt", kCannotOpen);
    // On Linux a directory can be opened for reading, so a successful open is not enough to accept
    // a path.
    ExpectRefused(m_dir, kCannotOpen);
    ExpectRefused("", kCannotOpen);

    // A FIFO without a writer must be refused at once, not waited on.
    const std::filesystem::path fifo = m_dir / "plan.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ExpectRefused(fifo, kCannotOpen);

    // A zero in the name must not let the read fall back on the shorter path before it.
    const std::filesystem::path existing = Write("plan.txt", "Result");
    std::u16string text, error;
    EXPECT_FALSE(ReadPlanFile(Path16(existing) + std::u16string(1, u'\0') + u"x", text, error));
    EXPECT_EQ(error, kCannotOpen);
    EXPECT_EQ(text, u"");
}

TEST_F(PlanFileReaderTest, RefusesAFileLockedExclusively) {
    const std::filesystem::path path =
        Write("locked.txt", "Result  (cost=0.00..0.01 rows=1 width=4)\n");
    // An flock lock belongs to the open file description, so this one conflicts with the reader's
    // own open even within one process.
    const int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    ExpectRefused(path, kCannotOpen);

    // Shared holders do not stop a reader, and the lock is gone once it is released.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    std::u16string text, error;
    EXPECT_TRUE(ReadPlanFile(Path16(path), text, error));
    ASSERT_EQ(flock(holder, LOCK_UN), 0);
    EXPECT_TRUE(ReadPlanFile(Path16(path), text, error));
    EXPECT_EQ(text, u"Result  (cost=0.00..0.01 rows=1 width=4)\n");
    close(holder);
}

TEST_F(PlanFileReaderTest, RefusesAnUnreadableFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    const std::filesystem::path path = Write("secret.txt", "Result");
    // TearDown can still delete this file, because deleting depends on the directory's rights and
    // not on the file's mode.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ExpectRefused(path, kCannotOpen);
}

TEST_F(PlanFileReaderTest, ReadsNamesWithJapaneseCharacters) {
    // Path16 turns the UTF-8 name into UTF-16, so the reader finds the file only if it converts
    // the name back to the same bytes.
    const std::filesystem::path path = Write("\u5B9F\u884C\u8A08\u753B.plan", "Result");
    std::u16string text, error;
    EXPECT_TRUE(ReadPlanFile(Path16(path), text, error));
    EXPECT_EQ(text, u"Result");
}

} // namespace
