// Statistics: what a node's name says it works on, the groups of a real plan, and their order.
#include "figure_plans.h"

#include "analysis/plan_statistics.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(PlanStatistics, TargetsOfNodeNames) {
    // The expected relation keeps its schema but loses the alias: "public.orders o" gives
    // "public.orders". A Bitmap Index Scan names only an index, and subquery and VALUES scans
    // yield no target at all.
    const struct {
        std::u16string_view name;
        std::u16string_view type, relation, index, function;
        // Defaults to false so that only the CTE row has to spell it out. That row puts the CTE's
        // name in the function field, and this flag tells it from a real function.
        bool cte = false;
    } cases[] = {
        {u"Seq Scan on public.orders o", u"Seq Scan", u"public.orders", u"", u""},
        {u"Parallel Seq Scan on orders", u"Parallel Seq Scan", u"orders", u"", u""},
        {u"Index Scan using orders_pkey on orders o", u"Index Scan", u"orders", u"orders_pkey",
         u""},
        {u"Index Only Scan Backward using i on t", u"Index Only Scan Backward", u"t", u"i", u""},
        {u"Bitmap Index Scan on orders_customer_idx", u"Bitmap Index Scan", u"",
         u"orders_customer_idx", u""},
        {u"Bitmap Heap Scan on orders o", u"Bitmap Heap Scan", u"orders", u"", u""},
        {u"Function Scan on generate_series g", u"Function Scan", u"", u"", u"generate_series"},
        {u"CTE Scan on big a", u"CTE Scan", u"", u"", u"big", true},
        {u"Subquery Scan on s", u"Subquery Scan", u"", u"", u""},
        {u"Values Scan on \"*VALUES*\"", u"Values Scan", u"", u"", u""},
        {u"Update on accounts", u"Update", u"accounts", u"", u""},
        {u"Hash Join", u"Hash Join", u"", u"", u""},
    };
    for (const auto &c : cases) {
        // Puts the node name into each failure message, since the five checks below look the same
        // for every row.
        SCOPED_TRACE(ToUtf8(c.name));
        const NodeTargets targets = TargetsOf(c.name);
        EXPECT_EQ(targets.type, c.type);
        EXPECT_EQ(targets.relation, c.relation);
        EXPECT_EQ(targets.index, c.index);
        EXPECT_EQ(targets.function, c.function);
        EXPECT_EQ(targets.cte, c.cte);
    }
}

TEST(PlanStatistics, GroupsOfARealPlanLargestFirst) {
    const ParsedPlan plan = FigurePlan("initplan_subplan", "pg15");
    const PlanFigures figures = ComputePlanFigures(plan);
    const PlanStatistics statistics = BuildPlanStatistics(plan, figures);
    const std::vector<StatisticsGroup> &groups = statistics.groups;
    for (size_t i = 1; i < groups.size(); ++i)
        EXPECT_GE(groups[i - 1].exclusiveMs, groups[i].exclusiveMs);
    // Every node is in one node-type group; their times are the plan's.
    int32_t counted = 0;
    double summed = 0.0;
    for (const StatisticsGroup &group : groups) {
        // Relation, index and function groups cover nodes already counted under their type, so
        // adding them would count those nodes twice.
        if (group.kind != GroupKind::NodeType)
            continue;
        counted += group.count;
        summed += group.exclusiveMs;
        EXPECT_EQ(statistics.NodesOf(group).size(), static_cast<size_t>(group.count));
    }
    EXPECT_EQ(counted, static_cast<int32_t>(plan.nodes.size()));
    // The tolerance is needed because the times are added up group by group here, and
    // floating-point sums depend on the order of addition.
    EXPECT_NEAR(summed, figures.exclusiveSumMs, 1e-9);

    // The reference return type is written out because a deduced one would copy the group. A name
    // that isn't found records a failure and hands back the first group, so the later checks still
    // run.
    const auto find = [&](GroupKind kind, std::u16string_view name) -> const StatisticsGroup & {
        for (const StatisticsGroup &group : groups)
            if (group.kind == kind && GroupKey(plan, statistics, group) == name)
                return group;
        ADD_FAILURE() << ToUtf8(name);
        return groups.front();
    };
    // The InitPlan's scan of customers and the outer one.
    const StatisticsGroup &customers = find(GroupKind::Relation, u"customers");
    const std::span<const NodeIndex> nodes = statistics.NodesOf(customers);
    // The span is copied into a vector because std::span has no equality operator. The order
    // counts as well: node indexes are expected ascending.
    EXPECT_EQ(std::vector<NodeIndex>(nodes.begin(), nodes.end()), (std::vector<NodeIndex>{0, 2}));
    const GroupSums sums = SumsOf(plan, figures, statistics, customers);
    // One term for each of the two scans, so a sum that missed a node or took one twice would
    // show.
    EXPECT_EQ(sums.sharedHit, 368 + 368);
    EXPECT_EQ(sums.rows, 3267 + 50000);
    const StatisticsGroup &index = find(GroupKind::Index, u"orders_customer_idx");
    EXPECT_EQ(index.count, 1);
    // The time per loop multiplied by the loops: 0.001 ms over 3267 loops is 3.267 ms, about 6.68%
    // of the 48.898 ms used as the whole below.
    EXPECT_NEAR(index.exclusiveMs, 0.001 * 3267, 1e-9);
    EXPECT_NEAR(GroupPercent(figures, index), index.exclusiveMs * 100.0 / 48.898, 1e-9);
    EXPECT_EQ(find(GroupKind::NodeType, u"Aggregate").count, 2);

    // The result holds positions in groups rather than groups, so each sort leaves the original
    // order alone and must be read through groups[...].
    const auto sorted = [&](GroupColumn column, bool descending) {
        return SortGroups(plan, figures, statistics, column, descending);
    };
    const std::vector<size_t> byName = sorted(GroupColumn::Name, false);
    for (size_t i = 1; i < byName.size(); ++i)
        EXPECT_LE(GroupName(plan, statistics, groups[byName[i - 1]]),
                  GroupName(plan, statistics, groups[byName[i]]));
    // Only the count is checked, not which group comes first, because customers and Aggregate both
    // have two nodes and tie.
    EXPECT_EQ(groups[sorted(GroupColumn::Count, true).front()].count, 2);
    const std::vector<size_t> byHits = sorted(GroupColumn::SharedHit, true);
    EXPECT_EQ(SumsOf(plan, figures, statistics, groups[byHits.front()]).sharedHit, 19800);
    // Ascending is the reverse of the order the groups are built in, so this fails if the
    // direction is ignored.
    const std::vector<size_t> byTime = sorted(GroupColumn::ExclusiveMs, false);
    for (size_t i = 1; i < byTime.size(); ++i)
        EXPECT_LE(groups[byTime[i - 1]].exclusiveMs, groups[byTime[i]].exclusiveMs);
}

TEST(PlanStatistics, CteScansGroupUnderTheirCte) {
    const ParsedPlan plan = FigurePlan("cte_two_scans", "pg18");
    const PlanStatistics statistics = BuildPlanStatistics(plan, ComputePlanFigures(plan));
    const std::vector<StatisticsGroup> &groups = statistics.groups;
    // CTE scans have no kind of their own: they are filed under Function, so the search is by kind
    // and the cte flag is checked afterwards.
    const auto cte = std::find_if(groups.begin(), groups.end(), [](const StatisticsGroup &g) {
        return g.kind == GroupKind::Function;
    });
    // Must stop the test on failure, because the iterator is dereferenced from here on.
    ASSERT_NE(cte, groups.end());
    EXPECT_EQ(GroupKey(plan, statistics, *cte), u"big");
    EXPECT_TRUE(cte->cte);
    // The key is the bare name, while the display name adds "CTE " in front. Both scans of big
    // share this one group.
    EXPECT_EQ(GroupName(plan, statistics, *cte), u"CTE big");
    EXPECT_EQ(cte->count, 2);
    EXPECT_EQ(GroupKindName(cte->kind), u"function");
}
