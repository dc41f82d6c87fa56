// The node report: detail text, a blank line, the advice weighed against the plan total.
#include "advice_sentences.h"

#include "analysis/node_report.h"
#include "plan/plan_assembler.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace vendrel;

namespace {

// Builds a node whose only measurements are its time and loop count. The time is per loop, so
// Timed(12.5, 3) stands for 37.5 ms in all.
PlanNode Timed(double actualTotalMs, int64_t loops) {
    PlanNode node = MakeNode(u"Result");
    node.hasActual = true;
    node.actualTotalMs = actualTotalMs;
    node.loops = loops;
    return node;
}

// Takes the nodes by value and moves them into the plan. The root is stored unchecked, which lets
// the tests pass -1 or an index past the end.
ParsedPlan PlanOf(std::vector<PlanNode> nodes, NodeIndex root) {
    ParsedPlan plan;
    plan.nodes = std::move(nodes);
    // Nodes from Timed carry no position of their own, so each is given its place in the vector;
    // an index that disagreed with it would describe another node.
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        plan.nodes[i].index = static_cast<NodeIndex>(i);
    plan.rootIndex = root;
    return plan;
}

} // namespace

TEST(PlanTotalMs, RootTimeOverItsLoops) {
    const struct {
        const char *what;
        ParsedPlan plan;
        double expected;
    } cases[] = {
        {"no nodes", ParsedPlan{}, 0.0},
        {"no root", PlanOf({Timed(12.5, 1)}, -1), 0.0},
        {"root index past the nodes", PlanOf({Timed(12.5, 1)}, 1), 0.0},
        {"one loop", PlanOf({Timed(12.5, 1)}, 0), 12.5},
        {"no loops count as one", PlanOf({Timed(12.5, 0)}, 0), 12.5},
        {"three loops", PlanOf({Timed(12.5, 3)}, 0), 37.5},
        {"the root, not the first node", PlanOf({Timed(99.0, 1), Timed(2.0, 2)}, 1), 4.0},
    };
    // Exact comparison works here because 12.5, 37.5 and 4.0 have exact binary forms, as do the
    // products behind them.
    for (const auto &c : cases)
        EXPECT_EQ(PlanTotalMs(c.plan), c.expected) << c.what;
}

TEST(BuildNodeReport, OutOfRangeIndexGivesEmptyText) {
    const ParsedPlan plan = PlanOf({Timed(1.0, 1), Timed(2.0, 1)}, 0);
    // With two nodes the valid indexes are 0 and 1, so 2 is the first one past the end. The two
    // extremes would expose a check that does arithmetic on the index before comparing it.
    for (NodeIndex index : {-1, 2, 3, INT32_MIN, INT32_MAX})
        EXPECT_EQ(BuildNodeReport(plan, index), u"") << index;
    // Index 0 is out of range too when the plan has no nodes.
    EXPECT_EQ(BuildNodeReport(ParsedPlan{}, 0), u"");
}

TEST(BuildNodeReport, DetailTextBlankLineAdvice) {
    ParsedPlan plan = PlanOf({Timed(1.0, 1)}, 0);
    // The detail text is built from the figures: these give exactly its first three lines.
    plan.nodes[0].hasActual = false;
    // The start cost is left untouched and shows as 0.00 in the expected text.
    plan.nodes[0].costTotal = 0.01;
    plan.nodes[0].planRows = 1;
    EXPECT_EQ(BuildNodeReport(plan, 0), u"Result\r\ncost=0.00..0.01\r\nrows (推定)=1\r\n\r\n" +
                                            std::u16string(advice::kOnlyNothingFound));
}

// A node of an earlier top-level plan is weighed against the last plan's root.
TEST(BuildNodeReport, EarlierPlanWeighedAgainstTheRoot) {
    const std::u16string text =
        u"Seq Scan on a  (cost=0.00..35.50 rows=2550 width=4) (actual time=0.010..30.000 rows=2550 "
        u"loops=1)\n"
        u"Result  (cost=0.00..0.01 rows=1 width=4) (actual time=0.001..100.000 rows=1 loops=1)\n";
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(text, plan, error)) << ToUtf8(error);
    // The text holds two top-level plans and the last one becomes the root, which leaves the Seq
    // Scan as node 0 outside the root's tree.
    ASSERT_EQ(plan.rootIndex, 1);
    // 30.000 ms against the root's 100.000 ms gives the 30%. Weighed against its own plan, the
    // scan would come to 100%.
    EXPECT_EQ(BuildNodeReport(plan, 0),
              plan.nodes[0].detailText() +
                  u"\r\n\r\n問題点と改善策\r\n"
                  u"[高] 問題1: このノード自身の処理時間が 30.000 ms(全体の約 "
                  u"30%)を占めており、ボトルネック候補です。\r\n"
                  u"    改善案: "
                  u"この処理自体(スキャン・結合・ソートなど)"
                  u"を優先調査してください。子ノード分の時間は含まれていません。\r\n");
}

TEST(BuildNodeReport, PlainExplainWeighsAgainstNothing) {
    const std::u16string text = u"Seq Scan on a  (cost=0.00..35.50 rows=2550 width=4)\n";
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(text, plan, error)) << ToUtf8(error);
    // A plain EXPLAIN has no measured times, so the total is zero and the report must still come
    // out whole, with no share of the time to judge.
    EXPECT_EQ(PlanTotalMs(plan), 0.0);
    EXPECT_EQ(BuildNodeReport(plan, 0),
              u"Seq Scan on a\r\ncost=0.00..35.50\r\nrows (推定)=2550\r\n\r\n" +
                  std::u16string(advice::kOnlyNothingFound));
}
