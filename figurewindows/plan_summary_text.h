// The plan's summary as the statistics window shows it: one line a figure, a heading
// before each list, only what the plan printed.
#pragma once

#include "analysis/plan_summary.h"
#include "plan/plan_model.h"

#include <string>

namespace vendrel {

std::u16string PlanSummaryText(const ParsedPlan &plan, const PlanSummary &summary);

} // namespace vendrel
