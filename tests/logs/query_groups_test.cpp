/*
 * Checks how logged queries are told apart and summed up. A fingerprint comes from the parsed
 * query or, when that fails, from its normalised text; QueryGrouper gathers entries of one
 * fingerprint, with their durations, under one line of the query. The first tests pin fingerprints
 * and normalising alone, the next ones the arithmetic and order of the groups. The last one sends
 * real server logs through the log reader into the grouper.
 */
#include "formats/auto_explain_log.h"
#include "logs/query_groups.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vendrel {
namespace {

TEST(QueryFingerprint, SameQueryWithOtherConstantsIsOneQueryAndAnotherIsAnother) {
    QueryFingerprinter fingerprinter;
    // The cases are compared with this one: other constants, a parameter, letter case, spacing and
    // comments must not matter, while another operator, table or select list must.
    const QueryFingerprint base =
        fingerprinter.Fingerprint("SELECT * FROM orders WHERE amount > 500 AND status = 'paid'");
    ASSERT_TRUE(base.parsed);
    struct Case {
        const char *query;
        bool same;
    };
    const Case cases[] = {
        {"SELECT * FROM orders WHERE amount > 12 AND status = 'open'", true},
        {"select *\n  from orders\n where amount > 7 and status = $1", true},
        {"SELECT * FROM orders /* from the app */ WHERE amount > 1 AND status = 'x'", true},
        {"SELECT * FROM orders WHERE amount < 500 AND status = 'paid'", false},
        {"SELECT * FROM customers WHERE amount > 500 AND status = 'paid'", false},
        {"SELECT count(*) FROM orders", false},
    };
    for (const Case &c : cases) {
        const QueryFingerprint other = fingerprinter.Fingerprint(c.query);
        // The differing queries must parse as well, so that their inequality comes from the parsed
        // form and not from the text fallback.
        EXPECT_TRUE(other.parsed) << c.query;
        EXPECT_EQ(other == base, c.same) << c.query;
    }
    EXPECT_EQ(FingerprintText(base).size(), 16u);
}

// A statement the log cut off does not parse: it is told apart by its normalised text alone,
// and says so.
TEST(QueryFingerprint, TextThatDoesNotParseFallsBackToItsNormalisedText) {
    QueryFingerprinter fingerprinter;
    const QueryFingerprint cut = fingerprinter.Fingerprint("SELECT * FROM orders WHERE amount >");
    EXPECT_FALSE(cut.parsed);
    EXPECT_TRUE(FingerprintText(cut).starts_with("text-"));
    // The two spaces and the line break each count as one space, so both spellings share one
    // normalised text and one fingerprint.
    EXPECT_EQ(fingerprinter.Fingerprint("SELECT *  FROM orders\nWHERE amount >"), cut);
    EXPECT_FALSE(fingerprinter.Fingerprint("SELECT * FROM orders WHERE status = 'open").parsed);
    // Only the column differs here, which is enough to keep two unparsed texts apart.
    EXPECT_NE(fingerprinter.Fingerprint("SELECT * FROM orders WHERE status >"), cut);
}

TEST(QueryFingerprint, NormalisedQueriesReplaceTheirConstants) {
    EXPECT_EQ(NormalizedQuery("SELECT * FROM t WHERE a = 1 AND b = 'x'"),
              "SELECT * FROM t WHERE a = $1 AND b = $2");
    // An unclosed quote stops even the scanner: the text stays, its spaces made one.
    EXPECT_EQ(NormalizedQuery("SELECT  'abc\n FROM t"), "SELECT 'abc FROM t");
}

// Four entries differ only in the constant and make group a. Two have a usable duration, so the
// total is 10 + 30 = 40 ms and the mean 40 / 2 = 20 ms.
TEST(QueryGroups, TotalsMeanLongestAndSlowestEntryLargestTotalFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QueryGrouper grouper;
    grouper.Add(1, "SELECT * FROM a WHERE x = 1", 10.0);
    grouper.Add(2, "SELECT * FROM b", 100.0);
    grouper.Add(3, "SELECT * FROM a WHERE x = 2", 30.0);
    // A missing duration and a NaN both count as entries but not as timed ones. A NaN let into the
    // sum would turn the total and the mean into NaN.
    grouper.Add(4, "SELECT * FROM a WHERE x = 3", std::nullopt);
    grouper.Add(5, "SELECT * FROM a WHERE x = 4", nan);
    grouper.Add(6, "SELECT * FROM c WHERE", 1.0);
    const std::vector<QueryGroup> groups = grouper.Groups();
    ASSERT_EQ(groups.size(), 3u);

    // The order is by total time and not by count: 100 ms for b, 40 ms for a, 1 ms for the cut-off
    // query.
    EXPECT_EQ(groups[0].queryLine, "SELECT * FROM b");
    EXPECT_EQ(groups[0].slowest, 2u);

    const QueryGroup &a = groups[1];
    EXPECT_EQ(a.queryLine, "SELECT * FROM a WHERE x = $1");
    EXPECT_EQ(a.count, 4u);
    EXPECT_EQ(a.timed, 2u);
    EXPECT_DOUBLE_EQ(a.totalMs, 40.0);
    EXPECT_DOUBLE_EQ(*a.MeanMs(), 20.0);
    EXPECT_DOUBLE_EQ(a.maxMs, 30.0);
    // `slowest` is the entry number handed to Add, here the 30 ms entry 3, and not a position in
    // the group.
    EXPECT_EQ(a.slowest, 3u);

    EXPECT_FALSE(groups[2].fingerprint.parsed);
    EXPECT_EQ(groups[2].queryLine, "SELECT * FROM c WHERE");
}

TEST(QueryGroups, AGroupShowsTheFirstLineOfItsNormalisedQuery) {
    QueryGrouper grouper;
    // The blank first line and the indent are passed over, so the line shown is the first one with
    // text in it.
    grouper.Add(1, "\n  SELECT status, count(*)\n  FROM orders\n WHERE amount > 500", 1.0);
    // The constant is replaced before the line is taken, so 2000 characters of literal shrink to
    // $1.
    grouper.Add(2, "SELECT '" + std::string(2000, 'x') + "' FROM t", 1.0);
    const std::vector<QueryGroup> groups = grouper.Groups();
    ASSERT_EQ(groups.size(), 2u);
    // Both groups total 1 ms, and they are expected in the order they were added.
    EXPECT_EQ(groups[0].queryLine, "SELECT status, count(*)");
    EXPECT_EQ(groups[1].queryLine, "SELECT $1 FROM t");
}

std::u16string Fixture(const std::string &name) {
    std::ifstream file(std::string(VENDREL_LOG_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return FromUtf8(bytes.str());
}

// The servers' own logs run each query twice, logged once as text and once as JSON: the
// two entries are one query, and the queries are as many as the capture ran.
TEST(QueryGroups, RealLogEntriesGroupByTheQueryTheyRan) {
    struct Case {
        const char *log;
        size_t queries;
    };
    for (const Case c : {Case{"pg15_stderr.log", 4}, Case{"pg18_stderr.log", 3}}) {
        SCOPED_TRACE(c.log);
        PlanInput input;
        ASSERT_TRUE(ReadAutoExplainLog(Fixture(c.log), input));
        QueryGrouper grouper;
        // Entry numbers start at 1 while the plans are indexed from 0, hence k + 1.
        for (size_t k = 0; k < input.plans.size(); ++k)
            grouper.Add(static_cast<uint32_t>(k + 1), ToUtf8(input.plans[k].queryText),
                        input.plans[k].logDurationMs);
        const std::vector<QueryGroup> groups = grouper.Groups();
        ASSERT_EQ(groups.size(), c.queries);
        for (const QueryGroup &group : groups) {
            EXPECT_TRUE(group.fingerprint.parsed) << group.queryLine;
            // The entries must be shared out evenly: 8 plans over 4 queries would mean 2 in each
            // group.
            EXPECT_EQ(group.count, input.plans.size() / c.queries) << group.queryLine;
        }
    }
}

} // namespace
} // namespace vendrel
