// The report pane's text for one node: its detail text, then its advice.
#pragma once

#include "plan/plan_model.h"

#include <string>

namespace vendrel {

// The root's actualTotalMs times its loops (at least 1); 0 without a root.
double PlanTotalMs(const ParsedPlan &plan);
// Empty for an index outside the plan.
std::u16string BuildNodeReport(const ParsedPlan &plan, NodeIndex index);

} // namespace vendrel
