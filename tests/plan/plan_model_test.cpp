#include "plan/plan_model.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(PlanModel, FreshPlanIsNoPlan) {
    ParsedPlan plan;
    EXPECT_EQ(plan.rootIndex, -1);
    EXPECT_TRUE(plan.nodes.empty());
    EXPECT_FALSE(plan.HasRoot());
    PlanNode node;
    EXPECT_EQ(node.index, -1);
    EXPECT_EQ(node.parentIndex, -1);
    EXPECT_EQ(node.cardRect, (CardRect{0, 0, 0, 0}));
}

TEST(PlanModel, CopiesAreDeepAndMovesKeepContent) {
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    ParsedPlan copy = plan;
    copy.nodes[3].cardRect = {1, 2, 3, 4};
    copy.nodes[3].detailLines.push_back(u"x");
    EXPECT_EQ(plan.nodes[3].cardRect, (CardRect{0, 0, 0, 0}));
    EXPECT_EQ(plan.nodes[3].detailLines.size(), 2u);
    ParsedPlan moved = std::move(copy);
    EXPECT_EQ(moved.nodes[3].cardRect, (CardRect{1, 2, 3, 4}));
    EXPECT_EQ(moved.planningTime, plan.planningTime);
}

TEST(PlanModel, LineClasses) {
    EXPECT_TRUE(IsBufferLine(u"Buffers: shared hit=115 read=10 dirtied=1"));
    EXPECT_TRUE(IsBufferLine(u"buffers: shared hit=1"));
    EXPECT_TRUE(IsBufferLine(u"I/O Timings: shared read=0.512"));
    EXPECT_TRUE(IsBufferLine(u"wal: records=3"));
    EXPECT_FALSE(IsBufferLine(u"Buffers"));
    EXPECT_FALSE(IsBufferLine(u"Planning Buffers: x"));
    EXPECT_TRUE(IsOutputLine(u"output: a"));
    EXPECT_FALSE(IsOutputLine(u"Buffers: Output:"));
}
