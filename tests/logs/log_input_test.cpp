// Odd and bad input for the log index: recognition, odd durations, broken and cut files,
// and the gzip access points of a log longer than their spacing.
#include "log_test_support.h"

#include "logs/log_entry_reader.h"
#include "logs/log_format.h"
#include "logs/log_prefix.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

namespace vendrel::test {
namespace {

// Compresses the bytes into one gzip member in a single call. Empty input still gives a valid gzip
// file with header and trailer, which the empty.gz case relies on.
std::string Gzip(const std::string &bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own zlib one.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the output can take with these settings, so one deflate
    // call with Z_FINISH is enough to reach Z_STREAM_END. It must come after deflateInit2, whose
    // settings it uses.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    // next_in may be declared without const, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; without this trim the file would end in stray zero
    // bytes.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(LogRecognition, TellsEachLogFormFromItsFirstBytesAndAnythingElseIsNoLog) {
    // A bare plan, as text or as JSON, is no log although it holds what a log entry would. The
    // binary case gives its length of 12 because the string starts with a zero byte and would
    // otherwise come out empty.
    const std::pair<std::string, LogFormat> cases[] = {
        {ReadBytes(LogFixture("captures/pg15_prefix_m/server.log")), LogFormat::Stderr},
        {ReadBytes(LogFixture("captures/pg18_prefix_t/server.log")), LogFormat::Stderr},
        {ReadBytes(LogFixture("captures/pg15_prefix_none/server.log")), LogFormat::Stderr},
        {ReadBytes(LogFixture("captures/pg15_prefix_m/server.csv")), LogFormat::Csvlog},
        {ReadBytes(LogFixture("captures/pg18_prefix_m/server.json")), LogFormat::Jsonlog},
        {ReadBytes(LogFixture("derived/interleaved_syslog.log")), LogFormat::Stderr},
        {"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n", LogFormat::None},
        {"[{\"Plan\": {\"Node Type\": \"Result\"}}]\n", LogFormat::None},
        {"", LogFormat::None},
        {std::string("\x00\x01\x02\xff\xfe binary", 12), LogFormat::None},
    };
    for (const auto &[bytes, format] : cases) {
        // A label of at most 40 characters keeps whole log files out of the failure message;
        // substr copes with shorter input, the empty case included.
        SCOPED_TRACE(bytes.substr(0, 40));
        EXPECT_EQ(RecognizeLog(bytes), format);
    }
}

TEST(LogBadInput, FilesThatAreNoLogOrCannotBeReadGetAMessage) {
    TempDir dir;
    WriteBytes(dir.Path("empty.log"), "");
    // The length is given so that the closing zero byte counts: 8 bytes, not 7.
    WriteBytes(dir.Path("binary.log"), std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00", 8));
    WriteBytes(dir.Path("empty.gz"), Gzip(""));
    // missing.log is never written, so it stands for a file that cannot be opened. empty.gz
    // unpacks without error and still has to fail, as there is no log in it.
    for (const char *name : {"empty.log", "binary.log", "empty.gz", "missing.log"}) {
        SCOPED_TRACE(name);
        LogIndex index;
        LogIndexFailure failure;
        EXPECT_FALSE(BuildLogIndex({dir.Path(name)}, index, failure));
        EXPECT_EQ(failure.path, dir.Path(name));
        EXPECT_FALSE(failure.message.empty());
        EXPECT_TRUE(index.Entries().empty());
    }
}

TEST(LogBadInput, AGzipBrokenHalfwayKeepsTheEntriesBeforeTheDamageAndSaysSo) {
    TempDir dir;
    std::string log;
    const std::string entries = ReadBytes(LogFixture("captures/pg15_prefix_m/server.log"));
    // Repeating the capture up to at least 2'000'000 bytes puts many whole entries before the
    // middle of the compressed data, where the damage goes.
    while (log.size() < 2'000'000)
        log += entries;
    std::string compressed = Gzip(log);
    // Inverts 64 bytes from the middle on. Inverting changes every byte whatever its value, which
    // writing a fixed value would not ensure.
    for (size_t k = compressed.size() / 2; k < compressed.size() / 2 + 64; ++k)
        compressed[k] = static_cast<char>(~compressed[k]);
    WriteBytes(dir.Path("broken.log.gz"), compressed);
    LogIndex index;
    LogIndexFailure failure;
    // A false result does not mean an empty index: the entries found before the damage stay in it,
    // and the failure tells why the rest is absent.
    EXPECT_FALSE(BuildLogIndex({dir.Path("broken.log.gz")}, index, failure));
    EXPECT_EQ(ToUtf8(failure.message), "gzip で圧縮されたデータが途中で壊れています。");
    EXPECT_GT(index.Entries().size(), 0u);
}

TEST(LogDurations, AnOddFigureIsKeptAsWrittenAndChangesNothingElse) {
    TempDir dir;
    // Both entries share this plan, so the only time they have in common is its execution time of
    // 0.125 ms.
    const std::string plan = "\tResult  (cost=0.00..0.01 rows=1 width=4) (actual "
                             "time=0.001..0.002 rows=1 loops=1)\n"
                             "\tExecution Time: 0.125 ms\n";
    WriteBytes(dir.Path("odd.log"),
               "2026-12-18 08:00:00.000 UTC [7] LOG:  duration: -1.5 ms  plan:\n"
               "\tQuery Text: SELECT 1\n" +
                   plan +
                   "2026-12-18 08:00:01.000 UTC [8] LOG:  duration: NaN ms  "
                   "plan:\n\tQuery Text: SELECT 2\n" +
                   plan);
    const LogIndex index = IndexOf({dir.Path("odd.log")});
    ASSERT_EQ(index.Entries().size(), 2u);
    // A negative figure is a figure: it is kept and shown as -1.5 and does not fall back to the
    // execution time of 0.125.
    EXPECT_EQ(index.Entries()[0].durationMs, -1.5);
    EXPECT_EQ(index.Entries()[0].ShownMs(), -1.5);
    EXPECT_TRUE(std::isnan(index.Entries()[1].durationMs));
    // No figure: the list shows the plan's own execution time, as it does for the whole file.
    EXPECT_EQ(index.Entries()[1].ShownMs(), 0.125);
    EXPECT_EQ(IndexRows(index), WholeFileRows(dir.Path("odd.log")));
    // The odd duration must not upset the reading of the rest of the header, here the process id
    // in brackets.
    EXPECT_EQ(index.Entries()[1].pid, 8);
}

TEST(LogGzip, AnEntryFarIntoALargeLogIsReadFromTheNearestAccessPoint) {
    TempDir dir;
    const std::string entries = ReadBytes(LogFixture("captures/pg18_prefix_m/server.log"));
    std::string log;
    // The unpacked log is at least three spacings long, so that the compressed one gets the two or
    // more access points asserted below.
    while (log.size() < 3 * kGzipAccessSpacing)
        log += entries;
    // The repeated entries look alike, so a read from the wrong place among them could pass
    // unseen. Ending on a different log makes the last entry tell.
    log += ReadBytes(LogFixture("captures/pg15_prefix_m/server.log"));
    WriteBytes(dir.Path("large.log"), log);
    WriteBytes(dir.Path("large.log.gz"), Gzip(log));
    const LogIndex plain = IndexOf({dir.Path("large.log")});
    const LogIndex compressed = IndexOf({dir.Path("large.log.gz")});
    ASSERT_EQ(compressed.Entries().size(), plain.Entries().size());
    ASSERT_GE(compressed.Files()[0].accessPoints->Count(), 2u);
    // The first, middle and last entries make reads begin at different depths of the compressed
    // file.
    for (const size_t k : {size_t{0}, plain.Entries().size() / 2, plain.Entries().size() - 1}) {
        SCOPED_TRACE(k);
        PlanInput a;
        PlanInput b;
        std::u16string error;
        ASSERT_TRUE(ReadLogEntry(plain, plain.Entries()[k], a, error)) << ToUtf8(error);
        // The same k names the same entry in both logs, as their lists have equal length and
        // order, so the plain file serves as the expected result.
        ASSERT_TRUE(ReadLogEntry(compressed, compressed.Entries()[k], b, error)) << ToUtf8(error);
        EXPECT_EQ(ToUtf8(PlanText(a, 0)), ToUtf8(PlanText(b, 0)));
    }
}

TEST(LogBadInput, ALogThatChangedAfterIndexingIsSaidWhenAnEntryIsReadBack) {
    TempDir dir;
    WriteBytes(dir.Path("a.log"), ReadBytes(LogFixture("captures/pg15_prefix_m/server.log")));
    const LogIndex index = IndexOf({dir.Path("a.log")});
    // The file is emptied after indexing, so the place the index holds for the last entry is no
    // longer there. The read has to fail with a message and not hand back an empty plan as a
    // success.
    WriteBytes(dir.Path("a.log"), "");
    PlanInput input;
    std::u16string error;
    EXPECT_FALSE(ReadLogEntry(index, index.Entries().back(), input, error));
    EXPECT_FALSE(error.empty());
}

// Logs cut anywhere or with bytes damaged anywhere: indexed and read back entry by entry
// without a crash or a hang (the sanitizer build runs this too).
TEST(LogBadInput, ALogCutOrDamagedAnywhereIsIndexedAndReadBackWithoutHarm) {
    TempDir dir;
    for (const char *fixture :
         {"captures/pg15_prefix_m/server.log", "captures/pg18_prefix_t/server.csv",
          "captures/pg18_prefix_none/server.json", "derived/interleaved_syslog.log",
          "derived/pg15_prefix_m.log.gz"}) {
        SCOPED_TRACE(fixture);
        const std::string bytes = ReadBytes(LogFixture(fixture));
        // Offsets start at 1, so a cut file is never empty. The step of 251 limits the work: a
        // fixture of 100'000 bytes is tried at 399 offsets, each once cut and once damaged.
        for (size_t at = 1; at < bytes.size(); at += 251) {
            for (const bool cut : {true, false}) {
                std::string damaged = bytes;
                if (cut)
                    damaged.resize(at);
                else
                    damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
                const std::string path = dir.Path("damaged");
                WriteBytes(path, damaged);
                LogIndex index;
                LogIndexFailure failure;
                // The result is ignored on purpose: some damage makes the build fail and some does
                // not, and whatever entries were found are read back in both cases.
                BuildLogIndex({path}, index, failure);
                for (const LogEntry &entry : index.Entries()) {
                    PlanInput input;
                    std::u16string error;
                    // Neither the result nor the message is checked, since a damaged entry may or
                    // may not be readable; what counts is that the call returns.
                    ReadLogEntry(index, entry, input, error);
                }
            }
        }
    }
}

// Which lines carry a header's prefix: the lines of any process, user or time do; plan
// and query lines, with or without their tab, do not.
TEST(LogPrefixShape, LinesOfAnyProcessUserOrTimeCarryThePrefixPlanLinesDoNot) {
    const std::string_view syslog = "Dec 18 08:00:00 dbhost postgres[1111]: [5-1] ";
    const std::string_view stderrUser = "2026-12-18 08:00:00 UTC [1111]: user=app,db=shop ";
    // The length is how much of the tested line the prefix takes up, not the length of the sample
    // prefix. With "[5-2] " it is 45, and with "[15-12] " it is 47, as numbers may have more
    // digits than in the sample. An empty user and database also fit, giving 40.
    const struct {
        std::string_view prefix;
        std::string_view line;
        bool carries;
        size_t length;
    } cases[] = {
        {syslog, "Dec 18 08:00:01 dbhost postgres[2222]: [5-2] #011Query Text: SELECT 1", true, 45},
        {syslog, "Dec  8 08:00:01 dbhost postgres[2222]: [15-12] #011  ->  Sort", true, 47},
        {syslog, "\tQuery Text: SELECT 1", false, 0},
        {stderrUser, "2026-12-18 08:00:01 UTC [42]: user=postgres,db=postgres LOG:  x", true, 56},
        {stderrUser, "2026-12-18 08:00:01 UTC [42]: user=,db= LOG:  connection received", true, 40},
        {stderrUser, "Query Text: SELECT 1", false, 0},
        {stderrUser, "  ->  Hash Join  (cost=1.00..2.00 rows=1 width=4)", false, 0},
        {stderrUser, "\t->  Hash Join  (cost=1.00..2.00 rows=1 width=4)", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line));
        size_t length = 0;
        EXPECT_EQ(StartsWithSameShape(c.line, c.prefix, length), c.carries);
        // The length is checked only for lines that carry the prefix; the 0 in the other rows is a
        // filler that is not compared.
        if (c.carries) {
            EXPECT_EQ(length, c.length);
        }
    }
}

} // namespace
} // namespace vendrel::test
