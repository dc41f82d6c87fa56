// The built-in sample, parsed: the worked example every view relies on.
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vendrel;

namespace {

// Uses EXPECT because the ASSERT macros contain a plain return, which does not compile in a
// function that returns a value.
ParsedPlan ParseSample() {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    EXPECT_TRUE(error.empty());
    return plan;
}

} // namespace

TEST(SamplePlan, TextIsExact) {
    // Size and break counts pin the sample exactly, since other tests rely on its node numbers and
    // figures. The counts of "\n" and "\r" are equal because its 26 lines end in "\r\n".
    EXPECT_EQ(SamplePlanText.size(), 2263u);
    EXPECT_EQ(std::count(SamplePlanText.begin(), SamplePlanText.end(), u'\n'), 26);
    EXPECT_EQ(std::count(SamplePlanText.begin(), SamplePlanText.end(), u'\r'), 26);
    EXPECT_TRUE(SamplePlanText.ends_with(u"Execution Time: 160.063 ms\r\n"));
    EXPECT_EQ(SamplePlanText.find(u'\t'), std::u16string_view::npos);
    // No line ends in a space.
    EXPECT_EQ(SamplePlanText.find(u" \r"), std::u16string_view::npos);
}

TEST(SamplePlan, TreeFromIndentation) {
    const ParsedPlan plan = ParseSample();
    struct Expected {
        const char16_t *name;
        int indent;
        NodeIndex parent;
    };
    // Each level adds 6 columns: 2 spaces and the 4 characters of the arrow. The parallel scan and
    // Hash both start at 42, so they are siblings below node 6; the scan on book at 48 goes to the
    // nearer of them, node 8.
    const Expected expected[] = {
        {u"Limit", 0, -1},
        {u"Sort", 6, 0},
        {u"Finalize GroupAggregate", 12, 1},
        {u"Gather Merge", 18, 2},
        {u"Sort", 24, 3},
        {u"Partial HashAggregate", 30, 4},
        {u"Hash Join", 36, 5},
        {u"Parallel Seq Scan on public.rental r", 42, 6},
        {u"Hash", 42, 6},
        {u"Seq Scan on public.book b", 48, 8},
    };
    ASSERT_EQ(plan.nodes.size(), 10u);
    EXPECT_EQ(plan.rootIndex, 0);
    for (NodeIndex i = 0; i < 10; ++i) {
        const PlanNode &n = plan.nodes[i];
        EXPECT_EQ(n.index, i);
        EXPECT_EQ(n.name(), expected[i].name) << i;
        EXPECT_EQ(n.indent, expected[i].indent) << i;
        EXPECT_EQ(n.parentIndex, expected[i].parent) << i;
    }
    EXPECT_EQ(plan.nodes[6].childIndices(), (std::vector<NodeIndex>{7, 8}));
    EXPECT_EQ(plan.nodes[8].childIndices(), (std::vector<NodeIndex>{9}));
    EXPECT_TRUE(plan.nodes[9].childIndices().empty());
    // Only the ends of a detail line are trimmed; the two spaces before "Memory" stay.
    EXPECT_EQ(plan.nodes[1].detailLines(),
              (std::vector<std::u16string>{u"Sort Key: (count(*)) DESC, b.book_id",
                                           u"Sort Method: top-N heapsort  Memory: 26kB"}));
}

TEST(SamplePlan, SelfTimes) {
    const ParsedPlan plan = ParseSample();
    // Self time is what remains of a node's time after its children's time is taken off.
    EXPECT_NEAR(plan.nodes[6].selfTimeMs, 10.362, 1e-9); // Hash Join
    // Exactly zero, not a small or negative rest: the time below a parallel child adds up over its
    // loops and can exceed the time of the node that gathers it.
    EXPECT_EQ(plan.nodes[3].selfTimeMs, 0.0);            // Gather Merge under its parallel child
    // More than the 160.063 ms of the whole execution, which is possible only because the time is
    // summed over the loops.
    EXPECT_NEAR(plan.nodes[7].selfTimeMs, 399.624, 1e-9);
    EXPECT_NEAR(plan.nodes[5].selfTimeMs, 41.730, 1e-9);
    EXPECT_NEAR(plan.nodes[0].selfTimeMs, 0.005, 1e-9);
}

TEST(SamplePlan, CardTexts) {
    const ParsedPlan plan = ParseSample();
    // Shown for nodes that have no filter, condition or key line to put on the card.
    const std::u16string fallback = u"Rows and timing are shown in the card footer.";
    EXPECT_TRUE(plan.nodes[7].cardText().starts_with(u"Filter: ((r.rented_at >= date_trunc("));
    EXPECT_EQ(plan.nodes[6].cardText(), u"Hash Cond: (r.book_id = b.book_id)");
    EXPECT_EQ(plan.nodes[2].cardText(), u"Group Key: b.book_id");
    // This node also has a "Sort Method" line, but the card takes only the key.
    EXPECT_EQ(plan.nodes[1].cardText(), u"Sort Key: (count(*)) DESC, b.book_id");
    for (NodeIndex i : {0, 3, 8, 9})
        EXPECT_EQ(plan.nodes[i].cardText(), fallback) << i;
}

TEST(SamplePlan, DetailTexts) {
    const ParsedPlan plan = ParseSample();
    // Fixes the whole layout: name, cost, estimated rows, the measured lines, self time, then a
    // blank line and the heading before the detail lines.
    EXPECT_EQ(plan.nodes[1].detailText(),
              u"Sort\r\ncost=19590.58..19593.08\r\nrows (推定)=1000\r\n"
              u"actual time=157.328..160.020 ms\r\nrows (実測)=10\r\nloops=1\r\n"
              u"自ノード時間=0.276 ms\r\n\r\nOther Details\r\n"
              u"Sort Key: (count(*)) DESC, b.book_id\r\n"
              u"Sort Method: top-N heapsort  Memory: 26kB");
    // Without detail lines the text stops after the self time, with no blank line or heading.
    EXPECT_TRUE(plan.nodes[0].detailText().ends_with(u"\r\n自ノード時間=0.005 ms"));
}

TEST(SamplePlan, PlanWideSections) {
    const ParsedPlan plan = ParseSample();
    EXPECT_EQ(plan.sourceText(), SamplePlanText);
    // The section's lines are stored trimmed and without the "Planning:" heading.
    EXPECT_EQ(plan.planningDetails,
              u"Buffers: shared hit=115 read=10 dirtied=1\r\nMemory: used=52kB allocated=64kB");
    EXPECT_EQ(plan.planningTime, u"Planning Time: 3.333 ms");
    EXPECT_EQ(plan.executionTime, u"Execution Time: 160.063 ms");
    EXPECT_TRUE(plan.settings.empty());
    // Node 9 is the last node, the one that would receive a buffers line if it were not inside a
    // section.
    EXPECT_TRUE(plan.nodes[9].bufferLines().empty()); // the planning buffers stay in their section
}
