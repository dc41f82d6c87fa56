// The plan's time grouped by node type, by relation, by index and by function or CTE:
// each group's node count, summed exclusive time, share of the execution time, rows and
// exclusive buffers, and its nodes.
#pragma once

#include "analysis/node_figures.h"
#include "plan/plan_model.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vendrel {

enum class GroupKind : uint8_t { NodeType, Relation, Index, Function };

// "node_type", "relation", "index" or "function".
std::u16string_view GroupKindName(GroupKind kind);

// A group holds what sorting it by time needs; its name, rows and buffers are read from
// its nodes when asked (GroupName, SumsOf). A plan of a hundred thousand partitions has as
// many relation groups, and the statistics then cost no more per node than the table.
struct StatisticsGroup {
    double exclusiveMs = 0.0;
    uint32_t firstMember = 0; // where the group's nodes start in PlanStatistics::members
    int32_t count = 0;
    GroupKind kind = GroupKind::NodeType;
    bool cte = false; // a function group that is a CTE's
};

struct PlanStatistics {
    std::vector<StatisticsGroup> groups; // largest exclusive time first, then by kind
    std::vector<NodeIndex> members;      // every group's nodes, in input order within each

    std::span<const NodeIndex> NodesOf(const StatisticsGroup &group) const {
        return std::span<const NodeIndex>(members).subspan(group.firstMember,
                                                           static_cast<size_t>(group.count));
    }
};

// What a node's name says it works on, e.g. "Index Scan using i on public.t x": type
// "Index Scan", index "i", relation "public.t". Views of the name; empty when absent.
struct NodeTargets {
    std::u16string_view type;
    std::u16string_view relation;
    std::u16string_view index;
    std::u16string_view function; // a function's name, or a CTE's
    bool cte = false;             // function names a CTE
};
NodeTargets TargetsOf(std::u16string_view nodeName);

PlanStatistics BuildPlanStatistics(const ParsedPlan &plan, const PlanFigures &figures);

// The group's name as its nodes give it: a view of the plan's text, valid while the plan
// lives ("big" for the CTE big).
std::u16string_view GroupKey(const ParsedPlan &plan, const PlanStatistics &statistics,
                             const StatisticsGroup &group);
// The name as shown: "CTE big" for a CTE, else the key.
std::u16string GroupName(const ParsedPlan &plan, const PlanStatistics &statistics,
                         const StatisticsGroup &group);
// The group's exclusive time as a percentage of the execution time.
double GroupPercent(const PlanFigures &figures, const StatisticsGroup &group);

struct GroupSums {
    double rows = 0.0;     // actual rows over every loop
    int64_t sharedHit = 0; // exclusive, summed
    int64_t sharedRead = 0;
};
GroupSums SumsOf(const ParsedPlan &plan, const PlanFigures &figures,
                 const PlanStatistics &statistics, const StatisticsGroup &group);

enum class GroupColumn : uint8_t {
    Kind,
    Name,
    Count,
    ExclusiveMs,
    Percent,
    Rows,
    SharedHit,
    SharedRead
};

// The groups' order by a column: a stable permutation of their positions.
std::vector<size_t> SortGroups(const ParsedPlan &plan, const PlanFigures &figures,
                               const PlanStatistics &statistics, GroupColumn column,
                               bool descending);

} // namespace vendrel
