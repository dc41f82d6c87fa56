// Inclusive and exclusive figures: on real plans of PostgreSQL 15 and 18 they are never
// negative and add up to the execution time, or the plan says why not; and each rule on
// the plan that shows it.
#include "figure_plans.h"

#include "analysis/node_columns.h"
#include "analysis/node_figures.h"
#include "analysis/plan_statistics.h"
#include "analysis/plan_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace vendrel;

namespace {

const char *const kCases[] = {"parallel_hash_join",
                              "cte_two_scans",
                              "initplan_subplan",
                              "nested_loop_100k",
                              "triggers",
                              "jit",
                              "plain",
                              "workers_not_launched"};
const char *const kVersions[] = {"pg15", "pg18"};

NodeIndex Find(const ParsedPlan &plan, std::u16string_view name) {
    for (const PlanNode &node : plan.nodes)
        if (node.name() == name)
            return node.index;
    ADD_FAILURE() << ToUtf8(name);
    return 0;
}

const NodeFigures &Of(const PlanFigures &figures, NodeIndex index) {
    return figures.nodes[static_cast<size_t>(index)];
}

// The inclusive time the figures give the node: a wall-clock estimate where parallel.
double Shown(const ParsedPlan &plan, const PlanFigures &figures, NodeIndex index) {
    return InclusiveMs(plan.nodes[static_cast<size_t>(index)], Of(figures, index));
}

double Inclusive(const ParsedPlan &plan, std::u16string_view name) {
    return SummedInclusiveMs(plan.nodes[static_cast<size_t>(Find(plan, name))]);
}

} // namespace

TEST(PlanFigures, RealPlansAddUpToTheExecutionTimeOrSayWhyNot) {
    for (const char *version : kVersions) {
        for (const char *name : kCases) {
            SCOPED_TRACE(std::string(name) + "." + version);
            const ParsedPlan plan = FigurePlan(name, version);
            const PlanFigures figures = ComputePlanFigures(plan);
            ASSERT_EQ(figures.nodes.size(), plan.nodes.size());
            double sum = 0.0;
            for (const PlanNode &node : plan.nodes) {
                const NodeFigures &figure = Of(figures, node.index);
                EXPECT_GE(figure.exclusiveMs, 0.0);
                EXPECT_LE(figure.exclusiveMs, InclusiveMs(node, figure) + 1e-9);
                if (figure.Marked(kTimeClamped)) {
                    EXPECT_EQ(figure.exclusiveMs, 0.0);
                }
                sum += figure.exclusiveMs;
            }
            EXPECT_NEAR(sum, figures.exclusiveSumMs, 1e-6);
            const PlanSummary summary = BuildPlanSummary(plan, figures);
            if (!figures.analyzed) {
                EXPECT_EQ(sum, 0.0);
                continue;
            }
            ASSERT_TRUE(figures.hasExecutionTime);
            if (figures.Reconciled()) {
                // Without clamps the exclusive times telescope to the root's time, which the
                // execution time holds.
                EXPECT_LE(sum, figures.executionMs + 0.002);
                if (figures.clampedNodes == 0) {
                    EXPECT_NEAR(sum, Shown(plan, figures, plan.rootIndex), 1e-6);
                }
                EXPECT_TRUE(UnreconciledReasons(figures).empty());
            } else {
                const std::vector<std::u16string> reasons = UnreconciledReasons(figures);
                ASSERT_GE(reasons.size(), 2u);
                for (const std::u16string &reason : reasons)
                    EXPECT_NE(std::find(summary.warnings.begin(), summary.warnings.end(), reason),
                              summary.warnings.end());
            }
        }
    }
}

// A parallel section's times are summed over the leader and the workers; the figures share
// them by the processes the worker lines count, and keep the sum.
TEST(PlanFigures, ParallelNodesShowAWallClockEstimateFromTheWorkerLines) {
    for (const char *version : kVersions) {
        SCOPED_TRACE(version);
        const ParsedPlan plan = FigurePlan("parallel_hash_join", version);
        const PlanFigures figures = ComputePlanFigures(plan);
        EXPECT_TRUE(figures.parallel);
        const NodeIndex gather = Find(plan, u"Gather Merge");
        const NodeIndex sort = Find(plan, u"Sort");
        EXPECT_FALSE(Of(figures, gather).Marked(kParallelEstimate));
        EXPECT_EQ(Of(figures, gather).processes, 1);
        // Under PostgreSQL 18 one worker found the shared hash built: the scan of customers
        // ran in the leader and the other worker only, one loop each.
        const NodeIndex customers = Find(plan, u"Parallel Seq Scan on public.customers c");
        const bool twoRan = std::string(version) == "pg18";
        for (NodeIndex i = sort; i < static_cast<NodeIndex>(plan.nodes.size()); ++i) {
            const int processes = i == customers && twoRan ? 2 : 3;
            EXPECT_EQ(Of(figures, i).processes, processes) << i;
            EXPECT_TRUE(Of(figures, i).Marked(kProcessesFromWorkerLines)) << i;
            EXPECT_NEAR(Shown(plan, figures, i),
                        SummedInclusiveMs(plan.nodes[static_cast<size_t>(i)]) / processes, 1e-9);
        }
        if (twoRan) {
            EXPECT_NEAR(Shown(plan, figures, customers),
                        plan.nodes[static_cast<size_t>(customers)].actualTotalMs, 1e-9);
        }
        EXPECT_NEAR(Of(figures, gather).exclusiveMs,
                    Inclusive(plan, u"Gather Merge") - Inclusive(plan, u"Sort") / 3.0, 1e-9);
        EXPECT_TRUE(figures.Reconciled());
        // The summed figure stays available as a column.
        const std::vector<double> summed = NodeColumnValues(plan, figures, NodeColumn::SummedMs);
        EXPECT_NEAR(summed[static_cast<size_t>(sort)], Inclusive(plan, u"Sort"), 1e-9);
    }
}

// Without worker lines the processes are the workers launched and the leader, unless the
// plan says the leader took no part; no worker launched leaves the leader alone.
TEST(PlanFigures, ParallelNodesWithoutWorkerLinesShareByTheProcessesThatRan) {
    // Each process ran the scan once, for 24 ms.
    const auto gather = [](int launched, int loops) {
        return u"Gather  (cost=0.00..10.00 rows=3 width=4) (actual time=0.100..30.000 rows=3 "
               u"loops=1)\n"
               u"  Workers Planned: 2\n"
               u"  Workers Launched: " +
               FromUtf8(std::to_string(launched)) +
               u"\n"
               u"  ->  Parallel Seq Scan on t  (cost=0.00..5.00 rows=1 width=4) "
               u"(actual time=0.010..24.000 rows=1 loops=" +
               FromUtf8(std::to_string(loops)) + u")\n";
    };
    const struct {
        const char *what;
        std::u16string text;
        uint16_t processes;
    } cases[] = {
        {"launched and leader", gather(2, 3), 3},
        {"the leader off", gather(2, 2) + u"Settings: parallel_leader_participation = 'off'\n", 2},
        {"no worker launched", gather(0, 1), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedPlan plan = TextPlan(c.text);
        const PlanFigures figures = ComputePlanFigures(plan);
        EXPECT_EQ(Of(figures, 1).processes, c.processes);
        EXPECT_FALSE(Of(figures, 1).Marked(kProcessesFromWorkerLines));
        EXPECT_NEAR(Shown(plan, figures, 1), 24.0, 1e-9);
        EXPECT_NEAR(Of(figures, 0).exclusiveMs, 6.0, 1e-9);
    }
}

// The CTE's time is in the scans that read it, not in the node that owns it: each scan is
// charged its share, in proportion to its own time.
TEST(PlanFigures, ACteBelongsToTheScansThatReadIt) {
    for (const char *version : kVersions) {
        SCOPED_TRACE(version);
        const ParsedPlan plan = FigurePlan("cte_two_scans", version);
        const PlanFigures figures = ComputePlanFigures(plan);
        const NodeIndex cte = Find(plan, u"GroupAggregate");
        EXPECT_EQ(Of(figures, cte).role, NodeRole::Cte);
        std::vector<NodeIndex> scans;
        for (const PlanNode &node : plan.nodes)
            if (node.name().starts_with(u"CTE Scan on big"))
                scans.push_back(node.index);
        ASSERT_EQ(scans.size(), 2u);
        const double cteMs = Shown(plan, figures, cte);
        const double held = Shown(plan, figures, scans[0]) + Shown(plan, figures, scans[1]);
        for (const NodeIndex scan : scans) {
            const double own = Shown(plan, figures, scan);
            EXPECT_NEAR(Of(figures, scan).exclusiveMs, own - cteMs * own / held, 1e-9);
            EXPECT_TRUE(Of(figures, scan).Marked(kCteShare));
        }
        // The join owns the CTE, yet contains it only through the scans.
        const NodeIndex join = plan.rootIndex;
        double children = 0.0;
        for (const NodeIndex child : plan.nodes[static_cast<size_t>(join)].childIndices())
            if (child != cte)
                children += Shown(plan, figures, child);
        EXPECT_NEAR(Of(figures, join).exclusiveMs, Shown(plan, figures, join) - children, 1e-9);
        // The blocks go with the scan that ran the CTE: the other read what it stored.
        int64_t hits = 0;
        for (const NodeFigures &figure : figures.nodes)
            hits += figure.sharedHit;
        EXPECT_EQ(hits, ReadNodeBlocks(plan.nodes[static_cast<size_t>(join)]).sharedHit);
        EXPECT_TRUE(figures.Reconciled());
    }
}

// InitPlans and SubPlans run inside the node they hang from: their time is taken out of it.
TEST(PlanFigures, InitPlansAndSubPlansAreTakenOutOfTheirNode) {
    for (const char *version : kVersions) {
        SCOPED_TRACE(version);
        const ParsedPlan plan = FigurePlan("initplan_subplan", version);
        const PlanFigures figures = ComputePlanFigures(plan);
        const PlanNode &root = plan.nodes[static_cast<size_t>(plan.rootIndex)];
        double contained = 0.0;
        std::vector<NodeRole> roles;
        for (const NodeIndex child : root.childIndices()) {
            contained += Shown(plan, figures, child);
            roles.push_back(Of(figures, child).role);
        }
        EXPECT_EQ(roles, (std::vector<NodeRole>{NodeRole::InitPlan, NodeRole::SubPlan}));
        EXPECT_NEAR(Of(figures, plan.rootIndex).exclusiveMs, SummedInclusiveMs(root) - contained,
                    1e-9);
        EXPECT_GT(Of(figures, plan.rootIndex).exclusiveMs, 0.0);
        EXPECT_TRUE(figures.Reconciled());
    }
}

// 100,000 loops of a time printed to 0.001 ms: the children outgrow the Nested Loop, which
// is clamped and marked, and the plan says that the rounding explains it.
TEST(PlanFigures, ManyLoopsOutgrowTheirParentAndTheRoundingIsNamed) {
    const ParsedPlan plan = FigurePlan("nested_loop_100k", "pg18");
    const PlanFigures figures = ComputePlanFigures(plan);
    const NodeFigures &loop = Of(figures, Find(plan, u"Nested Loop"));
    EXPECT_TRUE(loop.Marked(kTimeClamped));
    EXPECT_EQ(loop.exclusiveMs, 0.0);
    EXPECT_EQ(figures.clampedNodes, 1);
    EXPECT_FALSE(figures.Reconciled());
    EXPECT_NEAR(figures.loopRoundingMs, 0.0005 * (1 + 1 + 1 + 100000 + 45000), 1e-9);
    const std::vector<std::u16string> reasons = UnreconciledReasons(figures);
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_TRUE(
        reasons[0].starts_with(u"各ノードの排他時間の合計 120.446 ms が実行時間 103.994 ms"))
        << ToUtf8(reasons[0]);
    EXPECT_TRUE(Contains(reasons[1], u"1 個")) << ToUtf8(reasons[1]);
    EXPECT_TRUE(Contains(reasons[2], u"丸め")) << ToUtf8(reasons[2]);
}

TEST(PlanFigures, APlainExplainHasCostsAndNoTimes) {
    const ParsedPlan plan = FigurePlan("plain", "pg15");
    const PlanFigures figures = ComputePlanFigures(plan);
    EXPECT_FALSE(figures.analyzed);
    EXPECT_FALSE(figures.hasExecutionTime);
    EXPECT_TRUE(figures.Reconciled());
    for (const NodeColumn column :
         {NodeColumn::Loops, NodeColumn::InclusiveMs, NodeColumn::ExclusiveMs, NodeColumn::Percent,
          NodeColumn::Rows, NodeColumn::Misestimate})
        for (const double value : NodeColumnValues(plan, figures, column))
            EXPECT_TRUE(std::isnan(value)) << ToUtf8(NodeColumnName(column));
    // HashAggregate 4250.50 over the Nested Loop's 4150.50; the loop over its two scans.
    const std::vector<double> cost = NodeColumnValues(plan, figures, NodeColumn::ExclusiveCost);
    EXPECT_NEAR(cost[0], 100.0, 1e-9);
    EXPECT_NEAR(cost[1], 4150.50 - 993.00 - 1.19, 1e-9);
    EXPECT_EQ(NodeColumnValues(plan, figures, NodeColumn::PlanRows),
              (std::vector<double>{2500, 15000, 2500, 7}));
}

// Times that are no numbers count as none, so that every sum and order above them holds.
TEST(PlanFigures, TimesThatAreNoNumbersCountAsNone) {
    for (const std::u16string_view time : {u"0.1..inf", u"nan..nan", u"0.1..1e308"}) {
        SCOPED_TRACE(ToUtf8(time));
        const ParsedPlan plan = TextPlan(
            u"Hash Join  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..9.000 rows=1 "
            u"loops=1)\n"
            u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4) (actual time=" +
            std::u16string(time) +
            u" rows=1 loops=1000)\n"
            u"  ->  Seq Scan on b  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..2.000 "
            u"rows=1 loops=1)\n");
        const PlanFigures figures = ComputePlanFigures(plan);
        EXPECT_EQ(Of(figures, 1).exclusiveMs, 0.0);
        EXPECT_EQ(Of(figures, 0).exclusiveMs, 7.0);
        EXPECT_EQ(figures.exclusiveSumMs, 9.0);
        const PlanStatistics statistics = BuildPlanStatistics(plan, figures);
        EXPECT_EQ(statistics.groups.front().exclusiveMs, 7.0);
    }
}

TEST(Misestimate, FactorAtLeastOneWithItsDirection) {
    const struct {
        std::u16string_view line;
        std::optional<double> factor;
        Misestimate::Direction direction = Misestimate::Direction::Exact;
    } cases[] = {
        {u"Seq Scan on t  (cost=0.00..1.00 rows=10 width=4) (actual time=0.1..0.2 rows=1000 "
         u"loops=1)",
         100.0, Misestimate::Direction::Under},
        {u"Seq Scan on t  (cost=0.00..1.00 rows=1000 width=4) (actual time=0.1..0.2 rows=10 "
         u"loops=1)",
         100.0, Misestimate::Direction::Over},
        // Per loop on both sides: 5 rows a loop against 5 estimated is exact.
        {u"Index Scan using i on t  (cost=0.00..1.00 rows=5 width=4) (actual time=0.1..0.2 "
         u"rows=5 loops=1000)",
         1.0},
        // An actual 0 against the planner's floor of 1 is no misestimate.
        {u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..0.2 rows=0 loops=1)",
         1.0},
        {u"Seq Scan on t  (cost=0.00..1.00 rows=50 width=4) (actual time=0.1..0.2 rows=0 loops=1)",
         50.0, Misestimate::Direction::Over},
        {u"Seq Scan on t  (cost=0.00..1.00 rows=50 width=4) (never executed)", std::nullopt},
        {u"Seq Scan on t  (cost=0.00..1.00 rows=50 width=4)", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ToUtf8(c.line));
        const ParsedPlan plan = TextPlan(c.line);
        const std::optional<Misestimate> misestimate = MisestimateOf(plan.nodes[0]);
        ASSERT_EQ(misestimate.has_value(), c.factor.has_value());
        if (!misestimate)
            continue;
        EXPECT_DOUBLE_EQ(misestimate->factor, *c.factor);
        EXPECT_EQ(misestimate->direction, c.direction);
    }
}

// Every counter PostgreSQL prints with the children's included is made exclusive the same
// way; a sort is a permutation that puts nodes without a value last.
TEST(NodeColumns, ExclusiveCountersAndSorting) {
    const ParsedPlan plan = TextPlan(
        u"Hash Join  (cost=1.00..9.00 rows=10 width=4) (actual time=0.1..9.000 rows=10 loops=1)\n"
        u"  Buffers: shared hit=10 read=20 dirtied=3, temp read=7 written=7\n"
        u"  I/O Timings: shared read=4.000\n"
        u"  WAL: records=5 bytes=500\n"
        u"  ->  Seq Scan on a  (cost=0.00..4.00 rows=10 width=4) (actual time=0.1..2.000 "
        u"rows=10 loops=1)\n"
        u"        Filter: (x > 1)\n"
        u"        Rows Removed by Filter: 30\n"
        u"        Buffers: shared hit=4 read=20 dirtied=1\n"
        u"        I/O Timings: shared read=3.500\n"
        u"        WAL: records=2 bytes=100\n"
        u"  ->  Hash  (cost=1.00..1.00 rows=1 width=4) (never executed)\n");
    const PlanFigures figures = ComputePlanFigures(plan);
    const auto values = [&](NodeColumn column) { return NodeColumnValues(plan, figures, column); };
    EXPECT_EQ(values(NodeColumn::SharedHit), (std::vector<double>{6, 4, 0}));
    EXPECT_EQ(values(NodeColumn::SharedRead), (std::vector<double>{0, 20, 0}));
    EXPECT_EQ(values(NodeColumn::SharedDirtied), (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(values(NodeColumn::TempRead), (std::vector<double>{7, 0, 0}));
    EXPECT_EQ(values(NodeColumn::WalRecords), (std::vector<double>{3, 2, 0}));
    EXPECT_EQ(values(NodeColumn::WalBytes), (std::vector<double>{400, 100, 0}));
    EXPECT_NEAR(values(NodeColumn::IoReadMs)[0], 0.5, 1e-9);
    EXPECT_NEAR(values(NodeColumn::RemovedByFilterPercent)[1], 75.0, 1e-9);

    const std::vector<double> exclusive = values(NodeColumn::ExclusiveMs);
    EXPECT_EQ(exclusive[0], 7.0);
    EXPECT_TRUE(std::isnan(exclusive[2])) << "never executed";
    EXPECT_EQ(SortNodesBy(exclusive, true), (std::vector<NodeIndex>{0, 1, 2}));
    EXPECT_EQ(SortNodesBy(exclusive, false), (std::vector<NodeIndex>{1, 0, 2}));
    // Equal values keep input order in both directions.
    EXPECT_EQ(SortNodesBy({1.0, 2.0, 1.0, 2.0}, true), (std::vector<NodeIndex>{1, 3, 0, 2}));
    EXPECT_EQ(SortNodesBy({1.0, 2.0, 1.0, 2.0}, false), (std::vector<NodeIndex>{0, 2, 1, 3}));
    for (int c = 0; c < kNodeColumnCount; ++c)
        EXPECT_EQ(values(static_cast<NodeColumn>(c)).size(), plan.nodes.size());
}

// Reading the lines once for every column gives each column's own values, on plans whose
// lines hold every kind of counter; so does one node's value read alone, for every column
// that needs no whole plan, and the columns found to have values are those with one.
TEST(NodeColumns, AllColumnsAtOnceEqualEachColumnAlone) {
    std::vector<NodeColumn> all;
    for (int c = kNodeColumnCount - 1; c >= 0; --c) // out of order, to keep positions honest
        all.push_back(static_cast<NodeColumn>(c));
    for (const char *name : {"parallel_hash_join", "cte_two_scans", "initplan_subplan", "jit",
                             "triggers", "plain", "workers_not_launched"}) {
        SCOPED_TRACE(name);
        const ParsedPlan plan = FigurePlan(name, "pg18");
        const PlanFigures figures = ComputePlanFigures(plan);
        const std::vector<std::vector<double>> together = NodeColumnsValues(plan, figures, all);
        ASSERT_EQ(together.size(), all.size());
        for (size_t k = 0; k < all.size(); ++k) {
            const std::vector<double> alone = NodeColumnValues(plan, figures, all[k]);
            ASSERT_EQ(together[k].size(), alone.size());
            for (size_t i = 0; i < alone.size(); ++i)
                EXPECT_TRUE(together[k][i] == alone[i] ||
                            (std::isnan(together[k][i]) && std::isnan(alone[i])))
                    << ToUtf8(NodeColumnName(all[k])) << " node " << i;
        }
        std::vector<NodeColumn> fromNodes;
        for (const NodeColumn column : all)
            if (!NeedsWholePlan(column))
                fromNodes.push_back(column);
        const auto zeroIsEmpty = [](NodeColumn column) { return column == NodeColumn::Loops; };
        const std::vector<bool> found = ColumnsWithValues(plan, figures, fromNodes, zeroIsEmpty);
        for (size_t k = 0; k < fromNodes.size(); ++k) {
            const std::vector<double> alone = NodeColumnValues(plan, figures, fromNodes[k]);
            bool any = false;
            for (size_t i = 0; i < alone.size(); ++i) {
                const double one =
                    NodeColumnValue(plan, figures, static_cast<NodeIndex>(i), fromNodes[k]);
                EXPECT_TRUE(one == alone[i] || (std::isnan(one) && std::isnan(alone[i])))
                    << ToUtf8(NodeColumnName(fromNodes[k])) << " node " << i;
                any = any || (!std::isnan(alone[i]) &&
                              !(alone[i] == 0.0 && fromNodes[k] == NodeColumn::Loops));
            }
            EXPECT_EQ(found[k], any) << ToUtf8(NodeColumnName(fromNodes[k]));
        }
    }
}
