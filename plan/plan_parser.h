// Turns PostgreSQL text-format EXPLAIN output, bare or as psql prints it, into a
// ParsedPlan. The tree comes from the indentation of the node lines alone; every other
// line is attached to the node above it or to a plan-wide section.
#pragma once

#include "plan_model.h"

#include <string>
#include <string_view>

namespace vendrel {

inline constexpr std::u16string_view kParseFailedMessage =
    u"Could not parse any nodes. Paste PostgreSQL text-format EXPLAIN output.";

// Returns true when at least one node was found; otherwise sets error and returns false
// (plan then holds the sections found, but no nodes).
bool ParsePlanText(std::u16string_view text, ParsedPlan &plan, std::u16string &error);

// The self-time rule: own time over all loops minus the children's, never below 0.
double ComputeSelfTimeMs(const ParsedPlan &plan, const PlanNode &node);

} // namespace vendrel
