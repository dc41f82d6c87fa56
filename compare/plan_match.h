// Two plans of one query, before and after a change, matched node by node: a tree diff
// that goes down from matched parents, anchors the scans of each relation, and climbs back
// up from them. Linear in the plan sizes, without recursion.
#pragma once

#include "compare/node_key.h"
#include "plan/plan_model.h"

#include <string_view>
#include <vector>

namespace vendrel {

// One row of the aligned plans: a matched pair, or a node of one side only.
struct MatchRow {
    NodeIndex before = -1;
    NodeIndex after = -1;
    MatchKind kind = MatchKind::Same;
    int32_t depth = 0; // of the before node, or of the after node for an added one
};

struct PlanMatch {
    // Both trees below their roots, aligned: in the before plan's order, each node that
    // only the after plan has placed after the row of the node it follows there.
    std::vector<MatchRow> rows;
    std::vector<NodeIndex> afterOf;  // per before node, its match or -1
    std::vector<NodeIndex> beforeOf; // per after node, its match or -1
};

PlanMatch MatchPlans(const ParsedPlan &before, const ParsedPlan &after);

// "same", "changed", "removed", "added".
std::u16string_view MatchKindName(MatchKind kind);

} // namespace vendrel
