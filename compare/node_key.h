// What identifies a plan node when two plans of one query are matched: its type, the
// index and the relation (with alias) or other object its line names, and the role that
// a "SubPlan", "InitPlan" or "CTE" line gives it under its parent.
#pragma once

#include "plan/plan_model.h"

#include <string_view>

namespace vendrel {

// Kinds of node that can stand in for each other when a planner method changes: a Hash
// Join that became a Merge Join is the same step of the query, done another way.
enum class NodeFamily { Join, Scan, Aggregate, Sort, Gather, Append, SetOp, Other };

struct NodeKey {
    std::u16string_view name;   // the whole name, e.g. "Index Scan using orders_pkey on orders o"
    std::u16string_view type;   // "Index Scan"
    std::u16string_view index;  // "orders_pkey"
    std::u16string_view object; // "orders o"
    std::u16string_view role;   // "SubPlan 1", "InitPlan 2", "CTE big"; empty for a plain input
    NodeFamily family = NodeFamily::Other;
};

NodeKey ReadNodeKey(const ParsedPlan &plan, NodeIndex index);

enum class MatchKind { Same, Changed, Removed, Added };

// Whether two nodes at the same place are the same node (same name), the same step done
// another way (changed: same family, same object), or unrelated (Removed is the answer).
MatchKind CompareKeys(const NodeKey &before, const NodeKey &after);

} // namespace vendrel
