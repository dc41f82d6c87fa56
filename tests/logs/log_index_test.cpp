// The index on real server logs: what it finds per format and prefix, and that it lists
// and reads back what the whole-file log reader gives for the same log.
#include "log_test_support.h"

#include "logs/log_entry_reader.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

namespace vendrel::test {
namespace {

// Each name is a directory under captures/ with queries.tsv, server.log, server.csv and
// server.json. The ending matters: a name ending in "_none" tells the first test to expect stderr
// lines without a process id or time.
const std::vector<std::string> kCaptures = {"pg15_prefix_m", "pg15_prefix_t", "pg15_prefix_none",
                                            "pg18_prefix_m", "pg18_prefix_t", "pg18_prefix_none"};

// One non-empty line in queries.tsv stands for one expected log entry, so a blank last line adds
// nothing. A missing file counts as 0, which then fails against an index that found entries.
size_t CapturedEntries(const std::string &capture) {
    std::ifstream queries(LogFixture("captures/" + capture + "/queries.tsv"));
    size_t count = 0;
    for (std::string line; std::getline(queries, line);)
        count += !line.empty();
    return count;
}

// The logs the whole-file reader reads too: every stderr and jsonlog fixture.
std::vector<std::string> WholeFileReadableLogs() {
    // server.csv is left out here, so tests that cover csvlog go through kCaptures a second time.
    // The list comes to 5 fixtures, 6 captures times 2 files and 4 derived logs, 21 in all.
    std::vector<std::string> logs = {"pg15_stderr.log", "pg15_yaml_xml_stderr.log",
                                     "pg18_stderr.log", "pg15_jsonlog.json", "pg18_jsonlog.json"};
    for (const std::string &capture : kCaptures) {
        logs.push_back("captures/" + capture + "/server.log");
        logs.push_back("captures/" + capture + "/server.json");
    }
    // The cut logs belong here too: the index has to agree with the whole-file reader even on what
    // becomes of an entry that breaks off.
    for (const char *derived : {"rotated-a.log", "rotated-b.log", "cut.log", "cut.json"})
        logs.push_back(std::string("derived/") + derived);
    return logs;
}

TEST(LogIndexCaptures, EveryFormatAndPrefixFindsTheCapturedEntries) {
    for (const std::string &capture : kCaptures) {
        SCOPED_TRACE(capture);
        const std::string dir = LogFixture("captures/" + capture + "/");
        const LogIndex stderrLog = IndexOf({dir + "server.log"});
        const LogIndex csvlog = IndexOf({dir + "server.csv"});
        const LogIndex jsonlog = IndexOf({dir + "server.json"});
        // These size checks are ASSERTs because the loop below uses one k for all three logs; with
        // a shorter csvlog or jsonlog it would read past the end.
        ASSERT_EQ(stderrLog.Entries().size(), CapturedEntries(capture));
        ASSERT_EQ(csvlog.Entries().size(), CapturedEntries(capture));
        ASSERT_EQ(jsonlog.Entries().size(), CapturedEntries(capture));
        // The three destinations of one run hold the same entries.
        EXPECT_EQ(IndexRows(csvlog), IndexRows(stderrLog));
        EXPECT_EQ(IndexRows(jsonlog), IndexRows(stderrLog));
        // Without a prefix a stderr line has no process id or time to give, so the index must show
        // pid 0 and an empty timestamp there, while the csvlog and jsonlog of the same run still
        // have both.
        const bool prefixed = !capture.ends_with("_none");
        // Starting value for the order check below; it must not be greater than the time key of
        // the first entry.
        int64_t previous = kUnknownTime;
        for (size_t k = 0; k < stderrLog.Entries().size(); ++k) {
            const LogEntry &plain = stderrLog.Entries()[k];
            const LogEntry &csv = csvlog.Entries()[k];
            const LogEntry &json = jsonlog.Entries()[k];
            EXPECT_NE(csv.pid, 0);
            EXPECT_EQ(json.pid, csv.pid);
            EXPECT_EQ(plain.pid, prefixed ? csv.pid : 0);
            EXPECT_FALSE(csvlog.Timestamp(csv).empty());
            EXPECT_EQ(jsonlog.Timestamp(json), csvlog.Timestamp(csv));
            EXPECT_EQ(stderrLog.Timestamp(plain).empty(), !prefixed);
            if (prefixed) { // %t has whole seconds, the other destinations milliseconds
                // Dropping the fraction moves a time by less than one second, so with keys in
                // microseconds 08:00:00.750 and 08:00:00 differ by 750'000 and pass. The bound is
                // strict: a full second apart fails.
                EXPECT_LT(std::abs(plain.timeKey - csv.timeKey), 1'000'000);
            }
            // Entries must not go back in time, but two with the same time are fine, hence GE and
            // not GT.
            EXPECT_GE(csv.timeKey, previous);
            previous = csv.timeKey;
            // NaN marks an entry without a logged duration. It equals nothing, itself included, so
            // only isnan can test for it.
            EXPECT_FALSE(std::isnan(plain.durationMs));
            EXPECT_GT(plain.nodeCount, 0u);
        }
    }
}

TEST(LogIndexCaptures, ListsWhatTheWholeFileReaderLists) {
    for (const std::string &log : WholeFileReadableLogs()) {
        SCOPED_TRACE(log);
        EXPECT_EQ(IndexRows(IndexOf({LogFixture(log)})), WholeFileRows(LogFixture(log)));
    }
    // The whole-file reader reads no csvlog: its entries list as the stderr log's of the run.
    for (const std::string &capture : kCaptures) {
        SCOPED_TRACE(capture);
        const std::string dir = LogFixture("captures/" + capture + "/");
        EXPECT_EQ(IndexRows(IndexOf({dir + "server.csv"})), WholeFileRows(dir + "server.log"));
    }
}

// Each entry read back alone gives the plan the whole-file reader gives for it.
void ExpectEntriesReadAsWholeFile(const LogIndex &index, const PlanInput &whole) {
    // The loop indexes whole.plans with the index's k, so the sizes must match first. A failed
    // ASSERT leaves only this helper: the calling test goes on with its next log.
    ASSERT_EQ(index.Entries().size(), whole.plans.size());
    for (size_t k = 0; k < index.Entries().size(); ++k) {
        SCOPED_TRACE(k);
        // A fresh input for each entry, so that nothing left from the previous one can meet the
        // checks below.
        PlanInput entry;
        std::u16string error;
        ASSERT_TRUE(ReadLogEntry(index, index.Entries()[k], entry, error)) << ToUtf8(error);
        // An entry read alone holds its one plan at position 0, while the same plan sits at
        // position k in the whole-file input. The comparisons below rest on that pairing.
        ASSERT_EQ(entry.plans.size(), 1u);
        EXPECT_EQ(ToUtf8(PlanText(entry, 0)), ToUtf8(PlanText(whole, k)));
        // Compared without a tolerance: both readers have to arrive at the very same value from
        // the same digits.
        EXPECT_EQ(entry.plans[0].logDurationMs, whole.plans[k].logDurationMs);
        EXPECT_EQ(ToUtf8(entry.plans[0].queryText), ToUtf8(whole.plans[k].queryText));
    }
}

TEST(LogEntryReading, EachEntryReadsBackAsTheWholeFileReaderReadsIt) {
    for (const std::string &log : WholeFileReadableLogs()) {
        SCOPED_TRACE(log);
        ExpectEntriesReadAsWholeFile(IndexOf({LogFixture(log)}), WholeFileInput(LogFixture(log)));
    }
    for (const std::string &capture : kCaptures) {
        SCOPED_TRACE(capture);
        const std::string dir = LogFixture("captures/" + capture + "/");
        // Entries are paired by position alone, which works because both files come from one run
        // and list its entries in the same order.
        ExpectEntriesReadAsWholeFile(IndexOf({dir + "server.csv"}),
                                     WholeFileInput(dir + "server.log"));
    }
}

// Each entry's node names are its parsed plan's, one a line; its query group is the one
// its whole query text falls in, as grouping the whole-file reader's queries gives it.
void ExpectNamesAndGroupsAsWholeFile(const LogIndex &index, const PlanInput &whole) {
    ASSERT_EQ(index.Entries().size(), whole.plans.size());
    // One grouper takes all queries of the log in entry order. Group numbers and first-seen order
    // depend on what was added before, so it must not be created anew inside the loop.
    QueryGrouper expected;
    for (size_t k = 0; k < whole.plans.size(); ++k) {
        SCOPED_TRACE(k);
        const LogEntry &entry = index.Entries()[k];
        ParsedPlan plan;
        std::u16string error;
        // The expected names come from parsing the whole-file reader's plan text, not from
        // anything the index stored, so a mistake in the index cannot confirm itself.
        ASSERT_TRUE(ParsePlanText(PlanText(whole, k), plan, error));
        std::string names;
        // Every name ends in a newline, the last one too: nodes Sort and Seq Scan give "Sort\nSeq
        // Scan\n". The order is that of plan.nodes.
        for (const PlanNode &node : plan.nodes)
            names += ToUtf8(node.name()) + '\n';
        EXPECT_EQ(std::string(index.Text(entry.nodeNames)), names);
        // NaN here means that the entry has no time to show. It goes to the grouper as nullopt,
        // since a NaN added to a sum would turn the whole sum into NaN.
        const double shown = entry.ShownMs();
        // The grouper is given entry numbers that count from 1, so entry k = 0 is added as 1. Add
        // returns the group the query falls in, which has to be the number the index stored.
        EXPECT_EQ(entry.queryGroup,
                  expected.Add(static_cast<uint32_t>(k + 1), ToUtf8(whole.plans[k].queryText),
                               std::isnan(shown) ? std::nullopt : std::optional(shown)));
    }
    // Both lists are read with the same g below, so their sizes must agree first.
    ASSERT_EQ(index.QueryGroups().size(), expected.FirstSeen().size());
    for (size_t g = 0; g < expected.FirstSeen().size(); ++g) {
        // Groups are compared place by place, which makes the first-seen order part of what is
        // checked, not only the content of the groups.
        const QueryGroup &got = index.QueryGroups()[g];
        const QueryGroup &want = expected.FirstSeen()[g];
        EXPECT_EQ(got.fingerprint, want.fingerprint);
        EXPECT_EQ(got.queryLine, want.queryLine);
        EXPECT_EQ(got.count, want.count);
        // Exact equality of sums holds only if the times are added in the same order, because
        // floating-point addition in another order can differ in the last digits.
        EXPECT_EQ(got.totalMs, want.totalMs);
        EXPECT_EQ(got.slowest, want.slowest);
    }
}

TEST(LogIndexCaptures, NodeNamesAndQueryGroupsAreTheWholeFileReadersPlansAndQueries) {
    for (const std::string &log : WholeFileReadableLogs()) {
        SCOPED_TRACE(log);
        ExpectNamesAndGroupsAsWholeFile(IndexOf({LogFixture(log)}),
                                        WholeFileInput(LogFixture(log)));
    }
    for (const std::string &capture : kCaptures) {
        SCOPED_TRACE(capture);
        const std::string dir = LogFixture("captures/" + capture + "/");
        ExpectNamesAndGroupsAsWholeFile(IndexOf({dir + "server.csv"}),
                                        WholeFileInput(dir + "server.log"));
    }
    // A log's runs of each query, logged once as text and once as JSON, are one group.
    const LogIndex index = IndexOf({LogFixture("pg15_stderr.log")});
    // Four groups with a count of two each: if the text run and the JSON run of a query fell into
    // different groups, there would be more groups with smaller counts.
    ASSERT_EQ(index.QueryGroups().size(), 4u);
    for (const QueryGroup &group : index.QueryGroups()) {
        EXPECT_TRUE(group.fingerprint.parsed) << group.queryLine;
        EXPECT_EQ(group.count, 2u) << group.queryLine;
    }
}

TEST(LogGzip, ACompressedLogListsAndReadsAsThePlainOne) {
    struct Case {
        const char *compressed;
        const char *plain;
        const char *wholeFileReadable; // the plain log, or the stderr log of a csvlog's run
    };
    const Case cases[] = {
        {"derived/pg15_prefix_m.log.gz", "captures/pg15_prefix_m/server.log",
         "captures/pg15_prefix_m/server.log"},
        {"derived/pg15_prefix_m.csv.gz", "captures/pg15_prefix_m/server.csv",
         "captures/pg15_prefix_m/server.log"},
        {"derived/pg15_prefix_m.json.gz", "captures/pg15_prefix_m/server.json",
         "captures/pg15_prefix_m/server.json"},
        {"derived/pg18_prefix_t.log.gz", "captures/pg18_prefix_t/server.log",
         "captures/pg18_prefix_t/server.log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.compressed);
        // The index is built from the compressed file, so the read-back below has to unpack the
        // right stretch for each entry; listing alone would not show that.
        const LogIndex index = IndexOf({LogFixture(c.compressed)});
        EXPECT_EQ(IndexRows(index), IndexRows(IndexOf({LogFixture(c.plain)})));
        // The expected plans come from an uncompressed log, and for the csvlog case from the
        // stderr log of the same capture.
        ExpectEntriesReadAsWholeFile(index, WholeFileInput(LogFixture(c.wholeFileReadable)));
    }
    // Two members one after the other read as one log of both.
    const LogIndex twice = IndexOf({LogFixture("derived/two_members.log.gz")});
    const LogIndex once = IndexOf({LogFixture("captures/pg15_prefix_m/server.log")});
    ASSERT_EQ(twice.Entries().size(), 2 * once.Entries().size());
    PlanInput last;
    std::u16string error;
    // The last entry lies in the second member, so reading it back has to get past the end of the
    // first one. It must give the same plan as the last entry of the single log.
    ASSERT_TRUE(ReadLogEntry(twice, twice.Entries().back(), last, error)) << ToUtf8(error);
    PlanInput expected;
    ASSERT_TRUE(ReadLogEntry(once, once.Entries().back(), expected, error));
    EXPECT_EQ(ToUtf8(PlanText(last, 0)), ToUtf8(PlanText(expected, 0)));
}

TEST(LogSets, ARotatedSetListsInTimeOrderWhateverOrderItIsGivenIn) {
    const std::string whole = LogFixture("captures/pg18_prefix_m/server.log");
    // rotated-a holds the later part: given first, it is still listed second.
    for (const auto &order : {std::vector<std::string>{"rotated-a.log", "rotated-b.log"},
                              std::vector<std::string>{"rotated-b.log", "rotated-a.log"}}) {
        std::vector<std::string> paths;
        // The paths keep the order under test; sorting them here would make both rounds the same.
        for (const std::string &name : order)
            paths.push_back(LogFixture("derived/" + name));
        const LogIndex set = IndexOf(paths);
        EXPECT_EQ(IndexRows(set), IndexRows(IndexOf({whole})));
        // Beyond the order of the list, each entry must still be read from the file it came from,
        // also when the files were given in reverse.
        ExpectEntriesReadAsWholeFile(set, WholeFileInput(whole));
    }
}

TEST(LogCutOff, EntriesBeforeTheCutAreWholeAndTheCutOneIsListedOrCounted) {
    struct Case {
        const char *cut;
        const char *whole;
        size_t listed;
        size_t unread;
    };
    // The cut falls in the third entry. Stderr and csvlog still list it with what is left, giving
    // 3 listed and 0 unread; a jsonlog entry that breaks off is only counted, giving 2 and 1.
    const Case cases[] = {
        {"derived/cut.log", "captures/pg15_prefix_m/server.log", 3, 0},
        {"derived/cut.csv", "captures/pg15_prefix_m/server.csv", 3, 0},
        {"derived/cut.json", "captures/pg15_prefix_m/server.json", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut);
        const LogIndex cut = IndexOf({LogFixture(c.cut)});
        const LogIndex whole = IndexOf({LogFixture(c.whole)});
        // Must stop on a mismatch: the loop reads entries 0 and 1, and the last check reads entry
        // 2.
        ASSERT_EQ(cut.Entries().size(), c.listed);
        EXPECT_EQ(cut.UnreadCount(), c.unread);
        // Only the two entries before the cut have to equal those of the whole log.
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(cut.Entries()[k].nodeCount, whole.Entries()[k].nodeCount);
            PlanInput a;
            PlanInput b;
            std::u16string error;
            ASSERT_TRUE(ReadLogEntry(cut, cut.Entries()[k], a, error)) << ToUtf8(error);
            ASSERT_TRUE(ReadLogEntry(whole, whole.Entries()[k], b, error)) << ToUtf8(error);
            EXPECT_EQ(ToUtf8(PlanText(a, 0)), ToUtf8(PlanText(b, 0)));
        }
        if (c.listed == 3) { // the cut entry, with the lines that are there
            // Not an equality: nodes after the cut are gone, but the cut entry can never have more
            // nodes than the whole one.
            EXPECT_LE(cut.Entries()[2].nodeCount, whole.Entries()[2].nodeCount);
        }
    }
}

TEST(LogInterleaving, EntriesOfTwoProcessesWrittenLineByLineStayApart) {
    // The first text entry of each run, its lines taken in turn with the other's.
    const LogIndex pg15 = IndexOf({LogFixture("captures/pg15_prefix_m/server.log")});
    const LogIndex pg18 = IndexOf({LogFixture("captures/pg18_prefix_m/server.log")});
    // Slot 0 is the pg15 entry and slot 1 the pg18 entry. The order has to match the pids 1111 and
    // 2222 below, since one k is used for both arrays.
    PlanInput expected[2];
    std::u16string error;
    ASSERT_TRUE(ReadLogEntry(pg15, pg15.Entries()[0], expected[0], error));
    ASSERT_TRUE(ReadLogEntry(pg18, pg18.Entries()[0], expected[1], error));
    for (const char *log : {"derived/interleaved_syslog.log", "derived/interleaved_prefixed.log"}) {
        SCOPED_TRACE(log);
        const LogIndex index = IndexOf({LogFixture(log)});
        ASSERT_EQ(index.Entries().size(), 2u);
        const int32_t pids[] = {1111, 2222};
        for (size_t k = 0; k < 2; ++k) {
            const LogEntry &entry = index.Entries()[k];
            EXPECT_EQ(entry.pid, pids[k]);
            EXPECT_EQ(entry.nodeCount, 5u);
            EXPECT_EQ(index.Text(entry.rootName), "HashAggregate");
            // The lines of one entry do not lie next to each other in the file, so the entry must
            // be marked as being in pieces, and reading it back has to join them.
            EXPECT_TRUE(entry.flags & kEntryInPieces);
            PlanInput input;
            ASSERT_TRUE(ReadLogEntry(index, entry, input, error)) << ToUtf8(error);
            // The expected text comes from logs that are not interleaved, so a line of the other
            // process or a piece of prefix left in the plan would show up as a difference.
            EXPECT_EQ(ToUtf8(PlanText(input, 0)), ToUtf8(PlanText(expected[k], 0)));
            EXPECT_EQ(ToUtf8(input.plans[0].queryText), ToUtf8(expected[k].plans[0].queryText));
        }
    }
}

} // namespace
} // namespace vendrel::test
