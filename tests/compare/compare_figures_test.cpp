/*
 * Checks the figures that two plans are compared by, from reading them out of a parsed plan to
 * turning a before and an after value into a ratio, its text and a trend. Plans come from inline
 * text through ParseOrFail or from captured files through ParseFixture. ReadSharedBuffers takes a
 * single node, while ReadPlanTotals takes the whole plan and, optionally, a logged duration. The
 * tests share no state, so they can run in any order.
 */
#include "compare/compare_figures.h"

#include "compare_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vendrel {
namespace {

// The shared counts come from the node's own first "Buffers:" line, never from its temp
// or local parts, nor from a worker's line after it.
TEST(CompareFiguresTest, SharedBuffersAreReadFromTheNodesOwnLine) {
    struct Case {
        std::u16string details;
        int64_t hit;
        int64_t read;
    };
    // A count that the shared part does not print is 0: "local hit=9 read=9, shared hit=2" gives
    // hit 2 and read 0, as the 9s belong to the local part.
    const std::vector<Case> cases = {
        {u"  Buffers: shared hit=115 read=10 dirtied=1\n", 115, 10},
        {u"  Buffers: shared read=7\n", 0, 7},
        {u"  Buffers: shared hit=5 read=3, temp read=100 written=100\n", 5, 3},
        {u"  Buffers: local hit=9 read=9, shared hit=2\n", 2, 0},
        {u"  Buffers: temp read=5 written=5\n", 0, 0},
        {u"  buffers: shared hit=4\n", 4, 0},
        {u"  Buffers: shared hit=1\n  Worker 0:  actual time=0.1..0.2 rows=1 loops=1\n"
         u"    Buffers: shared hit=50 read=50\n",
         1, 0},
        {u"  I/O Timings: shared read=1.5\n", 0, 0},
        {u"", 0, 0},
    };
    for (const Case &c : cases) {
        // The details follow the only node's line, so they are all parsed as part of nodes[0].
        const ParsedPlan plan = ParseOrFail(u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4) "
                                            u"(actual time=0.1..0.2 rows=1 loops=1)\n" +
                                            c.details);
        const SharedBuffers buffers = ReadSharedBuffers(plan.nodes[0]);
        EXPECT_EQ(buffers.hit, c.hit) << ToUtf8(c.details);
        EXPECT_EQ(buffers.read, c.read) << ToUtf8(c.details);
    }
}

// Execution and planning time come from their lines; a plan without them has none.
TEST(CompareFiguresTest, TotalsComeFromTheTimingLinesAndTheRoot) {
    const ParsedPlan plan = ParseFixture("hashjoin_off.pg15.before.txt");
    const PlanTotals totals = ReadPlanTotals(plan);
    // Must be an ASSERT: dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(totals.executionMs && totals.planningMs);
    EXPECT_DOUBLE_EQ(*totals.executionMs, 164.093);
    EXPECT_DOUBLE_EQ(*totals.planningMs, 3.189);
    EXPECT_EQ(totals.buffers.hit, 772); // the root's, not the planning section's 178
    const PlanTotals none =
        ReadPlanTotals(ParseOrFail(u"Result  (cost=0.00..0.01 rows=1 width=4)\n"));
    EXPECT_FALSE(none.executionMs);
    EXPECT_FALSE(none.planningMs);
    EXPECT_DOUBLE_EQ(none.rootCost, 0.01);
}

// An auto_explain entry's duration is the execution time of a plan without that line; a
// plan's own line wins.
TEST(CompareFiguresTest, ALogDurationStandsInForAMissingExecutionTime) {
    const ParsedPlan timed = ParseFixture("hashjoin_off.pg15.before.txt");
    const ParsedPlan untimed = ParseOrFail(u"Result  (cost=0.00..0.01 rows=1 width=4) "
                                           u"(actual time=0.001..0.002 rows=1 loops=1)\n");
    // The optionals are compared whole, so an empty one fails the check without being
    // dereferenced.
    EXPECT_EQ(ReadPlanTotals(timed, 12.345).executionMs, 164.093);
    EXPECT_EQ(ReadPlanTotals(untimed, 12.345).executionMs, 12.345);
    EXPECT_EQ(ReadPlanTotals(untimed, std::nullopt).executionMs, std::nullopt);
    EXPECT_EQ(ReadPlanTotals(untimed, 12.345).planningMs, std::nullopt);
}

TEST(CompareFiguresTest, RatiosAndTheirReading) {
    struct Case {
        double before, after;
        std::u16string text;
        Trend trend;
    };
    // A change of 4% either way still reads as Even. Growth from 0 to 3 has no ratio to print, so
    // its text is empty, yet its trend is Worse.
    const std::vector<Case> cases = {
        {10.0, 5.0, u"0.50", Trend::Better}, {10.0, 10.4, u"1.04", Trend::Even},
        {10.0, 9.6, u"0.96", Trend::Even},   {10.0, 20.0, u"2.00", Trend::Worse},
        {0.0, 0.0, u"1.00", Trend::Even},    {0.0, 3.0, u"", Trend::Worse},
    };
    for (const Case &c : cases) {
        // The ratio stays optional on its way to both calls, which is how the growth from zero
        // reaches them.
        const std::optional<double> ratio = ChangeRatio(c.before, c.after);
        EXPECT_EQ(RatioText(ratio), c.text) << c.before << " -> " << c.after;
        EXPECT_EQ(TrendOf(ratio), c.trend) << c.before << " -> " << c.after;
    }
}

} // namespace
} // namespace vendrel
