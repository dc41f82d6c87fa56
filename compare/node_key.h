// What identifies a plan node when two plans of one query are matched: its type, the
// index and the relation (with alias) or other object its line names, and the role that
// a "SubPlan", "InitPlan" or "CTE" line gives it under its parent.
//
// The planner makes up an alias for each further reference to a relation: the first one's
// alias and a number ("orders orders_1" for a table read twice, "rental_history_p3
// rental_history_39" for a partition). The number tells where the reference stands among
// those the plan reads, not which one it is: a partition read with eleven others is
// "rental_history_1", read with all fifty "rental_history_39". Matching therefore also
// knows each node by its name without that number.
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
    // The name and the object without the made-up number of the alias (prefixes of them):
    // "Seq Scan on rental_history_p3 rental_history" for "... rental_history_39", "Seq Scan
    // on orders" for "Seq Scan on orders orders_1". The same as name and object otherwise.
    std::u16string_view matchName;
    std::u16string_view matchObject;
};

NodeKey ReadNodeKey(const ParsedPlan &plan, NodeIndex index);

enum class MatchKind { Same, Changed, Removed, Added };

// Whether two nodes at the same place are the same node (same name, or the same but for the
// number of a made-up alias), the same step done another way (changed: same family, same
// object), or unrelated (Removed is the answer).
MatchKind CompareKeys(const NodeKey &before, const NodeKey &after);

} // namespace vendrel
