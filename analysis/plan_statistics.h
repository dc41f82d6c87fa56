// The plan's time grouped by node type, by relation, by index and by function or CTE:
// each group's node count, summed exclusive time, share of the execution time, rows and
// exclusive buffers, and its nodes.
#pragma once

#include "analysis/node_figures.h"
#include "plan/plan_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vendrel {

enum class GroupKind : uint8_t { NodeType, Relation, Index, Function };

// "node_type", "relation", "index" or "function".
std::u16string_view GroupKindName(GroupKind kind);

struct StatisticsGroup {
    GroupKind kind = GroupKind::NodeType;
    std::u16string name;
    int32_t count = 0;
    double exclusiveMs = 0.0;
    double percent = 0.0;  // of the execution time
    double rows = 0.0;     // actual rows over every loop
    int64_t sharedHit = 0; // exclusive, summed
    int64_t sharedRead = 0;
    std::vector<NodeIndex> nodes; // in input order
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

// Every group, largest exclusive time first (then by kind and name).
std::vector<StatisticsGroup> BuildPlanStatistics(const ParsedPlan &plan,
                                                 const PlanFigures &figures);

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
std::vector<size_t> SortGroups(const std::vector<StatisticsGroup> &groups, GroupColumn column,
                               bool descending);

} // namespace vendrel
