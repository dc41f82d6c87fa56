// The log list's filter and sort over a real server log's index (PostgreSQL 15, six
// entries of three queries, each once as text and once as JSON).
#include "logs/log_filter.h"

#include "logs/log_prefix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vendrel;

namespace {

// Checks filtering and sorting of log entries against one index built from a fixture log, with the
// expected orders written out by hand. Index builds that index on the first call and hands the
// same one to later calls. Filter results pass through Passing, which counts from 1, whereas sort
// results are compared as positions from 0. Time reads typed times against a stamp of the fixture
// log, and the filter cases use it to set their time limits.
const std::string kLog = std::string(VENDREL_LOG_FIXTURES) + "/captures/pg15_prefix_m/server.log";

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile in a
// lambda that returns the index. A failed build is reported in the test that calls first; the
// static then keeps whatever was built.
const LogIndex &Index() {
    static const LogIndex index = [] {
        LogIndex built;
        LogIndexFailure failure;
        EXPECT_TRUE(BuildLogIndex({kLog}, built, failure));
        return built;
    }();
    return index;
}

// The entries that pass, numbered from 1 as the list numbers them.
std::vector<uint32_t> Passing(const LogEntryFilter &filter) {
    std::vector<uint32_t> numbers = FilterLogEntries(Index(), filter);
    // FilterLogEntries gives positions from 0, so entry number 1 is position 0.
    for (uint32_t &k : numbers)
        ++k;
    return numbers;
}

// The fixed stamp supplies the zone, so typed text without a zone is read as UTC here.
std::optional<int64_t> Time(const char *text, RangeEnd end) {
    return ReadFilterTime(text, "2026-12-18 08:25:48.501 UTC", end);
}

} // namespace

TEST(LogFilter, EachFieldAndTheirCombination) {
    ASSERT_EQ(Index().Entries().size(), 6u);
    struct Case {
        const char *name;
        LogEntryFilter filter;
        std::vector<uint32_t> numbers;
    };
    const auto withQuery = [](const char *text) {
        LogEntryFilter f;
        f.queryText = text;
        return f;
    };
    const auto withNodes = [](const char *text) {
        LogEntryFilter f;
        f.nodeText = text;
        return f;
    };
    const auto withMin = [](double ms) {
        LogEntryFilter f;
        f.minMs = ms;
        return f;
    };
    // A null end stays unlimited. A To end reaches the last microsecond of the unit typed:
    // 08:25:48 runs to 48.999999, which keeps entry 5 and leaves out entry 6.
    const auto between = [](const char *from, const char *to) {
        LogEntryFilter f;
        if (from)
            f.fromTime = Time(from, RangeEnd::From);
        if (to)
            f.toTime = Time(to, RangeEnd::To);
        return f;
    };
    // The conditions must all hold: the node text leaves 1, 2, 5 and 6, the end time drops 6, and
    // the 100 ms minimum then drops 5, which took 45.734 ms.
    LogEntryFilter combined = withNodes("hashaggregate");
    combined.toTime = Time("2026-12-18 08:25:48", RangeEnd::To);
    LogEntryFilter combinedWithMin = combined;
    combinedWithMin.minMs = 100;
    const std::vector<Case> cases = {
        {"none", {}, {1, 2, 3, 4, 5, 6}},
        {"query", withQuery("customers"), {1, 2}},
        {"query in other case", withQuery("order by AMOUNT"), {3, 4}},
        // The query line is the statement's first line: what lies below it is not searched.
        {"query's later line", withQuery("WHERE amount"), {}},
        {"node", withNodes("Limit"), {3, 4}},
        {"node in other case", withNodes("hashaggregate"), {1, 2, 5, 6}},
        {"node below the root", withNodes("Index Only Scan"), {1, 2}},
        {"node anywhere", withNodes("seq scan"), {1, 2, 3, 4, 5, 6}},
        {"least duration", withMin(65), {1, 2, 3}},
        {"least duration itself passes", withMin(64.556), {1, 2, 3, 4}},
        {"from a second", between("2026-12-18 08:25:49", nullptr), {6}},
        {"to a second, through its end", between(nullptr, "2026-12-18 08:25:48"), {1, 2, 3, 4, 5}},
        {"to a minute, through its end", between(nullptr, "2026-12-18 08:25"), {1, 2, 3, 4, 5, 6}},
        {"after the log", between("2026-12-18 08:26", nullptr), {}},
        {"from after to", between("2026-12-18 08:25:49", "2026-12-18 08:25:48"), {}},
        {"node and time", combined, {1, 2, 5}},
        {"node, time and duration", combinedWithMin, {1, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Passing(c.filter), c.numbers) << c.name;
}

TEST(LogFilter, TimesTypedAreReadInTheLogsZoneOrRefused) {
    EXPECT_EQ(Time("2026-12-18 08:25", RangeEnd::From),
              Time(" 2026-12-18 08:25:00 ", RangeEnd::From));
    EXPECT_EQ(Time("2026-12-18T08:25:00", RangeEnd::From),
              Time("2026-12-18 08:25", RangeEnd::From));
    // Microseconds: a minute is 60,000,000 of them, and its To end is the last one inside it.
    EXPECT_EQ(*Time("2026-12-18 08:25", RangeEnd::To) - *Time("2026-12-18 08:25", RangeEnd::From),
              59'999'999);
    // A log written at +09 is searched by its own clock: 17:25 there is 08:25 UTC.
    EXPECT_EQ(ReadFilterTime("2026-12-18 17:25", "2026-12-18 17:25:48.501 +09", RangeEnd::From),
              Time("2026-12-18 08:25", RangeEnd::From));
    // Refused as well: a date without a time, hour 24, a one-digit second and full-width digits.
    for (const char *bad :
         {"", "yesterday", "2026/12/18 08:25", "2026-12-18", "2026-13-01 00:00", "2026-12-18 24:00",
          "2026-12-18 08:60", "2026-12-18 08:25:61", "2026-12-18 08:25:4", "２０２６-12-18 08:25"})
        EXPECT_FALSE(Time(bad, RangeEnd::From).has_value()) << bad;
}

TEST(LogFilter, SortsByEachColumnKeepingEqualsInOrder) {
    const std::vector<uint32_t> all = {0, 1, 2, 3, 4, 5};
    struct Case {
        LogEntryKey key;
        bool ascending;
        std::vector<int> order;
    };
    // A descending sort is not the ascending one reversed: by Root, reversing would give 3, 2, 5,
    // 4, 1, 0 where 2, 3, 0, 1, 4, 5 is expected.
    const std::vector<Case> cases = {
        {LogEntryKey::Number, false, {5, 4, 3, 2, 1, 0}},
        {LogEntryKey::Duration, true, {5, 4, 3, 2, 1, 0}},
        {LogEntryKey::Duration, false, {0, 1, 2, 3, 4, 5}},
        {LogEntryKey::Nodes, true, {4, 5, 2, 3, 0, 1}},
        // HashAggregate before Limit; equal roots keep their order in either direction.
        {LogEntryKey::Root, true, {0, 1, 4, 5, 2, 3}},
        {LogEntryKey::Root, false, {2, 3, 0, 1, 4, 5}},
        {LogEntryKey::Query, true, {0, 1, 2, 3, 4, 5}},
        {LogEntryKey::Time, false, {5, 4, 3, 2, 1, 0}},
        {LogEntryKey::Process, true, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SortLogEntries(Index(), all, c.key, c.ascending), c.order)
            << static_cast<int>(c.key) << (c.ascending ? " ascending" : " descending");
    // Positions are of the entries given, not of the log.
    EXPECT_EQ(SortLogEntries(Index(), {1, 3, 5}, LogEntryKey::Duration, true),
              (std::vector<int>{2, 1, 0}));
}
