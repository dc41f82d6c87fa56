#include "compare/compare_table.h"

#include "compare_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vendrel {
namespace {

std::vector<std::vector<std::u16string>> Cells(std::u16string_view table) {
    std::vector<std::vector<std::u16string>> rows;
    size_t start = 0;
    while (start < table.size()) {
        const size_t end = table.find(u'\n', start);
        EXPECT_NE(end, std::u16string_view::npos) << "every line ends with a break";
        std::vector<std::u16string> cells;
        const std::u16string_view line = table.substr(start, end - start);
        size_t cell = 0;
        for (size_t tab = line.find(u'\t'); tab != std::u16string_view::npos;
             cell = tab + 1, tab = line.find(u'\t', cell))
            cells.emplace_back(line.substr(cell, tab - cell));
        cells.emplace_back(line.substr(cell));
        rows.push_back(std::move(cells));
        start = end + 1;
    }
    return rows;
}

// A measured pair: header, then one row per match with its indexes, kind, before, after
// and ratio of each figure, then both names.
TEST(CompareTableTest, MeasuredPlansCompareTimesRowsAndBuffers) {
    const ParsedPlan before = ParseFixture("memoize_off.pg15.before.txt");
    const ParsedPlan after = ParseFixture("memoize_off.pg15.after.txt");
    const auto rows = Cells(CompareTableText(before, after));
    ASSERT_EQ(rows.size(), 5u); // header, 3 matched nodes, Memoize removed
    const std::vector<std::u16string> header = rows[0];
    ASSERT_EQ(header.size(), 3u + 7 * 3 + 2);
    EXPECT_EQ(header[0], u"before");
    EXPECT_EQ(header[1], u"after");
    EXPECT_EQ(header[2], u"match");
    EXPECT_EQ(header[3], u"total_ms_before");
    EXPECT_EQ(header[5], u"total_ms_ratio");
    EXPECT_EQ(header[6], u"self_ms_before");
    EXPECT_EQ(header[21], u"shared_read_before");
    EXPECT_EQ(header[24], u"before_node");
    for (const auto &row : rows)
        EXPECT_EQ(row.size(), header.size());

    // Nested Loop: 1.497 ms -> 2.529 ms, shared hit 62 -> 4020.
    EXPECT_EQ(rows[1][0], u"0");
    EXPECT_EQ(rows[1][1], u"0");
    EXPECT_EQ(rows[1][2], u"same");
    EXPECT_EQ(rows[1][3], u"1.497");
    EXPECT_EQ(rows[1][4], u"2.529");
    EXPECT_EQ(rows[1][5], u"1.69");
    EXPECT_EQ(rows[1][18], u"62");
    EXPECT_EQ(rows[1][19], u"4020");
    EXPECT_EQ(rows[1][20], u"64.84");
    EXPECT_EQ(rows[1][24], u"Nested Loop");

    // Memoize is gone: its after cells and ratios are empty.
    EXPECT_EQ(rows[3][0], u"2");
    EXPECT_EQ(rows[3][1], u"");
    EXPECT_EQ(rows[3][2], u"removed");
    EXPECT_EQ(rows[3][3], u"0.000"); // 0.000 ms per loop, 1999 loops
    EXPECT_EQ(rows[3][4], u"");
    EXPECT_EQ(rows[3][5], u"");
    EXPECT_EQ(rows[3][9], u"1");
    EXPECT_EQ(rows[3][12], u"1999");
    EXPECT_EQ(rows[3][24], u"Memoize");
    EXPECT_EQ(rows[3][25], u"");

    // The regions scan ran in 20 loops before and 1999 after: total time over all loops.
    EXPECT_EQ(rows[4][0], u"3");
    EXPECT_EQ(rows[4][1], u"2");
    EXPECT_EQ(rows[4][3], u"0.080");
    EXPECT_EQ(rows[4][4], u"1.999");
}

// Without ANALYZE on either side the table compares cost and estimated rows; a figure
// that was 0 and stays 0 has ratio 1, one that grows from 0 has none.
TEST(CompareTableTest, PlansWithoutAnalyzeCompareCostAndEstimates) {
    const ParsedPlan before =
        ParseOrFail(u"Limit  (cost=0.00..10.00 rows=0 width=4)\n"
                    u"  ->  Seq Scan on t  (cost=0.00..0.00 rows=0 width=4)\n");
    const ParsedPlan after =
        ParseOrFail(u"Limit  (cost=0.00..5.00 rows=10 width=4)\n"
                    u"  ->  Seq Scan on t  (cost=0.00..0.00 rows=0 width=4)\n");
    EXPECT_EQ(CompareTableText(before, after),
              u"before\tafter\tmatch\tcost_before\tcost_after\tcost_ratio\tplan_rows_before\t"
              u"plan_rows_after\tplan_rows_ratio\tbefore_node\tafter_node\n"
              u"0\t0\tsame\t10.00\t5.00\t0.50\t0\t10\t\tLimit\tLimit\n"
              u"1\t1\tsame\t0.00\t0.00\t1.00\t0\t0\t1.00\tSeq Scan on t\tSeq Scan on t\n");
}

} // namespace
} // namespace vendrel
