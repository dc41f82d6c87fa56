#include "mainwindow/plan_tree_model.h"

#include "bench/plan_generator.h"
#include "plan/plan_assembler.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "window_test_support.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace vendrel;
using vendrel::test::kSampleTree;
using vendrel::test::TreeAsText;

namespace {

ParsedPlan Parse(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, plan, error)) << QString::fromStdU16String(error).toStdString();
    return plan;
}

PlanNode Node(std::u16string name, bool hasActual, double totalMs, int64_t actualRows,
              int64_t planRows) {
    PlanNode node = MakeNode(name);
    node.hasActual = hasActual;
    node.actualTotalMs = totalMs;
    node.actualRows = actualRows;
    node.planRows = planRows;
    return node;
}

} // namespace

TEST(TreeLabel, MeasuredAndEstimatedForms) {
    struct Case {
        PlanNode node;
        std::u16string expected;
    };
    const Case cases[] = {
        {Node(u"Limit", true, 160.025, 10, 999), u"Limit  [160.0 ms / rows=10]"},
        {Node(u"Hash", true, 0.439, 1000, 1), u"Hash  [0.4 ms / rows=1000]"},
        {Node(u"Seq Scan on public.book b", true, 0.25, 7, 1),
         u"Seq Scan on public.book b  [0.2 ms / rows=7]"},
        {Node(u"Sort", true, 9999999.95, 9223372036854775807LL, 0),
         u"Sort  [9999999.9 ms / rows=9223372036854775807]"},
        {Node(u"Seq Scan on t", false, 5.0, 3, 1000), u"Seq Scan on t  [推定rows=1000]"},
        {Node(u"Result", false, 0.0, 0, 0), u"Result  [推定rows=0]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatTreeLabel(c.node), c.expected);
}

TEST(PlanTreeModel, SampleTreeInPlanOrder) {
    const ParsedPlan plan = Parse(SamplePlanText);
    PlanTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetPlan(plan);
    EXPECT_EQ(TreeAsText(model), kSampleTree);
    // Every node maps to its item and back, and the item data is the node index.
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(plan.nodes.size()); ++i) {
        const QModelIndex item = model.IndexOfNode(i);
        ASSERT_TRUE(item.isValid()) << i;
        EXPECT_EQ(model.NodeOfIndex(item), i);
        EXPECT_EQ(model.data(item, PlanTreeModel::NodeIndexRole).toInt(), i);
        EXPECT_EQ(model.data(item).toString().toStdU16String(), FormatTreeLabel(plan.nodes[i]));
    }
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.IndexOfNode(0).isValid());
}

TEST(PlanTreeModel, OnlyTheLastTopLevelPlanHasItems) {
    const ParsedPlan plan = Parse(u"Result  (cost=0.00..0.01 rows=1 width=4)\n"
                                  u"Sort  (cost=1.00..2.00 rows=5 width=4)\n"
                                  u"  ->  Seq Scan on t  (cost=0.00..1.00 rows=5 width=4)\n");
    ASSERT_EQ(plan.nodes.size(), 3u);
    PlanTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetPlan(plan);
    EXPECT_EQ(TreeAsText(model), u"Sort  [推定rows=5]\n  Seq Scan on t  [推定rows=5]\n");
    EXPECT_FALSE(model.IndexOfNode(0).isValid());
    EXPECT_FALSE(model.IndexOfNode(-1).isValid());
    EXPECT_FALSE(model.IndexOfNode(3).isValid());
}

TEST(PlanTreeModel, DeepChainWithoutRecursion) {
    const ParsedPlan plan = Parse(GenerateDeepChain(11000));
    PlanTreeModel model;
    model.SetPlan(plan);
    QModelIndex item = model.index(0, 0);
    int depth = 0;
    while (model.rowCount(item) > 0) {
        item = model.index(0, 0, item);
        ++depth;
    }
    EXPECT_EQ(depth, 10999);
    EXPECT_EQ(model.NodeOfIndex(item), 10999);
    EXPECT_EQ(model.parent(item), model.IndexOfNode(10998));
}
