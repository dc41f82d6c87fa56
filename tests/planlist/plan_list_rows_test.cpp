// The plan list's rows: from the one parse of the whole input they must be what parsing
// each plan alone gives, whatever the plans' indentation and sections.
#include "formats/plan_list.h"

#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

// Checks the rows PlanListRows derives from a PlanInput, which is one joined text plus a range per
// plan. InputOf builds such an input from separate parts. The first test then compares the rows
// with those RowsOneByOne gets by parsing each part alone, so its expected values come from the
// parser itself. The other tests use fixed values for durations, query lines and ranges that are
// out of order or past the end.
struct Part {
    std::u16string text;
    std::optional<double> logDurationMs;
    std::u16string query;
};

// Ranges are half-open offsets into the joined text: parts of 10 and 5 units get 0 to 10 and 10 to
// 15. Nothing is put between parts, so a text without a final newline would run into the next
// plan's first line.
PlanInput InputOf(const std::vector<Part> &parts) {
    auto text = std::make_shared<std::u16string>();
    PlanInput input;
    for (const Part &part : parts) {
        PlanInputEntry entry;
        entry.begin = text->size();
        *text += part.text;
        entry.end = text->size();
        entry.logDurationMs = part.logDurationMs;
        entry.queryText = part.query;
        input.plans.push_back(entry);
    }
    input.text = std::move(text);
    return input;
}

// Each plan parsed alone: what the rows must say.
std::vector<PlanListRow> RowsOneByOne(const std::vector<Part> &parts) {
    std::vector<PlanListRow> rows;
    for (const Part &part : parts) {
        PlanListRow row;
        // Counts parts that do not parse too, because their rows are also pushed, so row r always
        // carries number r + 1.
        row.number = static_cast<int>(rows.size()) + 1;
        ParsedPlan plan;
        std::u16string error;
        // A text that does not parse leaves the row's node count and root name at their defaults
        // instead of dropping the row.
        if (ParsePlanText(std::u16string_view(part.text), plan, error)) {
            row.nodeCount = plan.nodes.size();
            // A view of the part's own text, which outlives the rows.
            const std::u16string_view name = plan.nodes[static_cast<size_t>(plan.rootIndex)].name();
            // The name points into the plan's source text, so its distance from the start is
            // reused as an offset into the part. For kDeepPlan that is offset 8, length 9: "Hash
            // Join". This needs both texts to match unit for unit.
            row.rootName = std::u16string_view(part.text).substr(
                static_cast<size_t>(name.data() - plan.sharedSourceText()->data()), name.size());
        }
        rows.push_back(row);
    }
    return rows;
}

constexpr char16_t kPsqlPlan[] = u"                      QUERY PLAN\n"
                                 u"-------------------------------------------------------\n"
                                 u" Sort  (cost=2.00..3.00 rows=5 width=4)\n"
                                 u"   Sort Key: a\n"
                                 u"   ->  Seq Scan on t  (cost=0.00..1.00 rows=5 width=4)\n"
                                 u"(3 rows)\n\n";
// Indented deeper than the plan before it ends: joined to that plan's last node when the
// whole text is parsed, a plan of its own when parsed alone.
constexpr char16_t kDeepPlan[] =
    u"        Hash Join  (cost=1.00..9.00 rows=5 width=4)\n"
    u"          ->  Seq Scan on a  (cost=0.00..1.00 rows=5 width=4)\n"
    u"          ->  Hash  (cost=1.00..1.00 rows=5 width=4)\n"
    u"                ->  Seq Scan on b  (cost=0.00..1.00 rows=5 width=4)\n";
// A planning section without a planning time: the whole parse reads the next plan as
// part of the section.
constexpr char16_t kOpenPlanning[] = u"Seq Scan on c  (cost=0.00..1.00 rows=5 width=4)\n"
                                     u"  Buffers: shared hit=1\n"
                                     u"Planning:\n"
                                     u"  Buffers: shared hit=3\n";
// Two unindented nodes in one entry: a range may hold several top-level nodes, and the lone parse
// decides which is the root.
constexpr char16_t kTwoTopLevel[] = u"Result  (cost=0.00..0.01 rows=1 width=4)\n"
                                    u"Limit  (cost=0.00..0.01 rows=1 width=4)\n"
                                    u"  ->  Result  (cost=0.00..0.01 rows=1 width=4)\n";

} // namespace

TEST(PlanListRows, TheWholeParseGivesEachPlanAsItsOwnParseWould) {
    const std::vector<std::vector<Part>> cases = {
        {{std::u16string(SamplePlanText), {}, {}}, {kPsqlPlan, {}, {}}},
        {{kPsqlPlan, {}, {}}, {kDeepPlan, {}, {}}, {kTwoTopLevel, {}, {}}},
        {{kOpenPlanning, {}, {}},
         {kDeepPlan, {}, {}},
         {kOpenPlanning, {}, {}},
         {kPsqlPlan, {}, {}}},
        {{std::u16string(SamplePlanText), {}, {}},
         {u"no plan here\n", {}, {}},
         {kDeepPlan, {}, {}}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const PlanInput input = InputOf(cases[k]);
        ParsedPlan whole;
        std::u16string error;
        // The joined text must parse even in the case where one part holds no plan.
        ASSERT_TRUE(ParsePlanText(input.text, whole, error)) << k;
        const std::vector<PlanListRow> expected = RowsOneByOne(cases[k]);
        // Both overloads must agree: one is handed the finished parse, the other only the input.
        for (const std::vector<PlanListRow> &rows :
             {PlanListRows(input, whole), PlanListRows(input)}) {
            // Stops here on a size mismatch, since the loop indexes both vectors with the same r.
            ASSERT_EQ(rows.size(), expected.size()) << k;
            for (size_t r = 0; r < rows.size(); ++r) {
                EXPECT_EQ(rows[r].number, expected[r].number) << k << "/" << r;
                EXPECT_EQ(rows[r].nodeCount, expected[r].nodeCount) << k << "/" << r;
                EXPECT_EQ(rows[r].rootName, expected[r].rootName) << k << "/" << r;
            }
        }
    }
}

TEST(PlanListRows, DurationIsTheLogsElseTheExecutionTime) {
    // CRLF line ends and an indented, lower-case execution time must still yield 12.5.
    const std::u16string timed = u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4) (actual "
                                 u"time=0.010..0.020 rows=1 loops=1)\r\n"
                                 u"Planning Time: 0.100 ms\r\n"
                                 u"  execution time: 12.500 ms\r\n";
    const PlanInput input = InputOf({
        {timed, 250.75, u"\n  SELECT *\r\n  FROM t"},
        {timed, {}, u"SELECT 1"},
        {kDeepPlan, {}, u""},
        {timed, {}, u"SELECT *\rFROM u"},
    });
    const std::vector<PlanListRow> rows = PlanListRows(input);
    ASSERT_EQ(rows.size(), 4u);
    // The log's 250.75 wins over the 12.5 in the plan text. Both values are exact in binary, so
    // plain equality holds.
    EXPECT_EQ(rows[0].durationMs, 250.75);
    EXPECT_EQ(rows[1].durationMs, 12.5);
    EXPECT_EQ(rows[2].durationMs, std::nullopt);
    // The first line is taken literally: a query that starts with a line break has an empty one. A
    // lone carriage return also ends a line, as row 3 shows.
    EXPECT_EQ(rows[0].firstQueryLine, u"");
    EXPECT_EQ(rows[1].firstQueryLine, u"SELECT 1");
    EXPECT_EQ(rows[3].firstQueryLine, u"SELECT *");
    // The whole query stays at hand for what its first line leaves out.
    EXPECT_EQ(rows[0].queryText, u"\n  SELECT *\r\n  FROM t");
    EXPECT_EQ(rows[3].queryText, u"SELECT *\rFROM u");
}

TEST(PlanListRows, RangesOutsideTheTextOrOutOfOrderAreSafe) {
    PlanInput input = InputOf({{kDeepPlan, {}, {}}, {kPsqlPlan, {}, {}}});
    // The first entry now covers the later range. Rows must follow the order of the entries, not
    // of the text, so Sort comes before Hash Join.
    std::swap(input.plans[0], input.plans[1]);
    // This range starts 10 units past the end, and still gets a row, with no nodes.
    input.plans.push_back({input.text->size() + 10, input.text->size() + 99, {}, {}});
    const std::vector<PlanListRow> rows = PlanListRows(input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rootName, u"Sort");
    EXPECT_EQ(rows[1].rootName, u"Hash Join");
    EXPECT_EQ(rows[1].nodeCount, 4u);
    EXPECT_EQ(rows[2].nodeCount, 0u);
}
