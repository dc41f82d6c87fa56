/*
 * Feeds parsed plan texts to the tree model and checks what a view would read from it. A node's
 * index in the plan ties the checks together: items are found by it, turned back into it and carry
 * it as data. Where the tree's shape matters, the whole tree is compared as indented text. Several
 * tests attach Qt's model tester before the first plan, so that it follows the resets and aborts
 * on a broken model rule.
 */
#include "mainwindow/models/plan_tree_model.h"

#include "bench/plan_generator.h"
#include "plan/plan_assembler.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "window_test_support.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vendrel;
using vendrel::test::kSampleTree;
using vendrel::test::TreeAsText;

namespace {

// A failed parse is reported with its error text but does not stop the caller, which still gets a
// non-null pointer to whatever the plan then holds.
std::shared_ptr<const ParsedPlan> Parse(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, plan, error)) << QString::fromStdU16String(error).toStdString();
    return std::make_shared<const ParsedPlan>(std::move(plan));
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

// The measured form ignores the estimate (10 rows, not 999), and the estimated form ignores a time
// or measured rows that are set. 0.25 is exact in binary, so the tie goes to the even digit, 0.2;
// 9999999.95 is stored just below the half and gives 9999999.9.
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
    const auto plan = Parse(SamplePlanText);
    PlanTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetPlan(plan);
    EXPECT_EQ(TreeAsText(model), kSampleTree);
    // Every node maps to its item and back, and the item data is the node index.
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(plan->nodes.size()); ++i) {
        const QModelIndex item = model.IndexOfNode(i);
        ASSERT_TRUE(item.isValid()) << i;
        EXPECT_EQ(model.NodeOfIndex(item), i);
        EXPECT_EQ(model.data(item, PlanTreeModel::NodeIndexRole).toInt(), i);
        EXPECT_EQ(model.data(item).toString().toStdU16String(), FormatTreeLabel(plan->nodes[i]));
    }
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.IndexOfNode(0).isValid());
}

TEST(PlanTreeModel, OnlyTheLastTopLevelPlanHasItems) {
    const auto plan = Parse(u"Result  (cost=0.00..0.01 rows=1 width=4)\n"
                            u"Sort  (cost=1.00..2.00 rows=5 width=4)\n"
                            u"  ->  Seq Scan on t  (cost=0.00..1.00 rows=5 width=4)\n");
    ASSERT_EQ(plan->nodes.size(), 3u);
    PlanTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetPlan(plan);
    EXPECT_EQ(TreeAsText(model), u"Sort  [推定rows=5]\n  Seq Scan on t  [推定rows=5]\n");
    // Node 0 is in the plan but outside the root's subtree, as the root is node 1, the last
    // unindented line. It must answer like the out-of-range indices -1 and 3.
    EXPECT_FALSE(model.IndexOfNode(0).isValid());
    EXPECT_FALSE(model.IndexOfNode(-1).isValid());
    EXPECT_FALSE(model.IndexOfNode(3).isValid());
}

TEST(PlanTreeModel, DeepChainWithoutRecursion) {
    const auto plan = Parse(GenerateDeepChain(11000));
    PlanTreeModel model;
    model.SetPlan(plan);
    // One node per level: node k lies k steps below the root, so the walk takes 10999 steps and
    // ends at node 10999.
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

// The model holds the plan it shows: the caller may let go of it at once, and the model
// lets go of it only for the next plan, after its views have been reset.
TEST(PlanTreeModel, HoldsThePlanItShows) {
    PlanTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_NE(model.Plan(), nullptr); // an empty plan before the first
    EXPECT_EQ(model.rowCount(), 0);

    std::weak_ptr<const ParsedPlan> first;
    {
        auto plan = Parse(SamplePlanText);
        first = plan;
        // The move gives up the test's own pointer, and the weak pointer does not own, so from
        // here on the model alone can keep the plan alive.
        model.SetPlan(std::move(plan));
    }
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(TreeAsText(model), kSampleTree);

    bool heldDuringReset = false;
    // Runs inside SetPlan, while the views are dropping their old items. The old plan must still
    // exist at that moment and be gone once SetPlan returns.
    QObject::connect(&model, &QAbstractItemModel::modelReset,
                     [&] { heldDuringReset = !first.expired(); });
    model.SetPlan(Parse(GenerateDeepChain(3)));
    EXPECT_TRUE(heldDuringReset);
    EXPECT_TRUE(first.expired());
    // A null plan is accepted and shows as an empty tree.
    model.SetPlan(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

// Leaves say they never have children, so that a view keeps no expansion state for them;
// the inner nodes come parents first.
TEST(PlanTreeModel, LeavesAndInnerNodes) {
    PlanTreeModel model;
    model.SetPlan(Parse(SamplePlanText));
    const std::vector<NodeIndex> inner = model.InnerNodes();
    EXPECT_EQ(inner.size(), 8u); // all but the two scans
    for (NodeIndex i = 0; i < 10; ++i) {
        const QModelIndex item = model.IndexOfNode(i);
        const bool leaf = model.rowCount(item) == 0;
        // The flag must agree with the row count in both directions: a flagged inner node would
        // hide its children from a view.
        EXPECT_EQ(leaf, (model.flags(item) & Qt::ItemNeverHasChildren) != 0) << i;
        EXPECT_EQ(leaf, std::find(inner.begin(), inner.end(), i) == inner.end()) << i;
    }
    // Starts at 1 because the first entry is the root, which has no parent to look up. Each later
    // node's parent must stand at a smaller position in the list.
    for (size_t k = 1; k < inner.size(); ++k) {
        const NodeIndex parent = model.NodeOfIndex(model.parent(model.IndexOfNode(inner[k])));
        const auto at = std::find(inner.begin(), inner.end(), parent);
        ASSERT_NE(at, inner.end());
        EXPECT_LT(at - inner.begin(), static_cast<std::ptrdiff_t>(k));
    }
    EXPECT_EQ(inner.front(), 0);

    // A plan whose root has no children has no inner nodes; nodes outside the root's
    // subtree are none either.
    model.SetPlan(Parse(u"Sort  (cost=1.00..2.00 rows=5 width=4)\n"
                        u"  ->  Seq Scan on t  (cost=0.00..1.00 rows=5 width=4)\n"
                        u"Result  (cost=0.00..0.01 rows=1 width=4)\n"));
    // The root is Result, node 2. Sort has a child but is an earlier top-level node, so it does
    // not count.
    EXPECT_TRUE(model.InnerNodes().empty());
}
