// Two plans of one query, before and after a change, matched node by node and written
// as a tab-separated table.
#pragma once

#include "compare/plan_match.h"
#include "plan/plan_model.h"

#include <span>
#include <string>

namespace vendrel {

// The aligned table, header line first. Each row starts with the before node's index,
// the after node's index (each empty when there is none) and one of "same", "changed",
// "removed" or "added"; the figures follow. Lines end with "\n".
std::u16string CompareTableText(const ParsedPlan &before, const ParsedPlan &after);

// The same table for a match already made, its rows in the given order (positions in
// match.rows); an empty order is the plan order.
std::u16string AlignedTableText(const ParsedPlan &before, const ParsedPlan &after,
                                const PlanMatch &match, std::span<const uint32_t> order);

} // namespace vendrel
